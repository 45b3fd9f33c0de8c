// The memory file: a disk file held whole in memory, read and written at a position, and
// written back to disk in one go. A file may carry its contents in the "ZLIB" container
// ("ZLIB", CompressedSize, UncompressedSize, one zlib stream): opening unwraps it and a
// flush wraps it again. Also compression and decompression of memory blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/block.h"
#include "platform/diskio.h"
#include "platform/exceptions.h"

// Spare room left behind every growth of a memory file's buffer.
inline constexpr std::int32_t ZGrowthStep = 262144;

// The disk side of a memory file: the bound name and whether the file is open.
struct TDiskFile {
    std::string Name;
    bool Open = false;
};

struct TZfile {
    std::string FileName;
    TDiskFile DiskFile;
    bool Wrapped = false;
    Block Buffer;  // Capacity bytes; the first Size of them are the contents
    std::int32_t Size = 0;
    std::int32_t Position = 0;
    std::int32_t Capacity = 0;
    std::uint16_t ElementSize = 0;
};

class EZlibError : public Exception {
  public:
    using Exception::Exception;
};
class ECompressionError : public EZlibError {
  public:
    ECompressionError() : EZlibError("error") {}
};
class EDecompressionError : public EZlibError {
  public:
    EDecompressionError() : EZlibError("error") {}
    // "error (cause)": what was wrong with the stream ("damaged zlib stream: invalid block
    // type", "zlib stream cut short before its end").
    explicit EDecompressionError(const std::string& cause)
        : EZlibError("error (" + cause + ")"), Cause(cause) {}
    std::string Cause;
};

void ZAssign(TZfile& f, const std::string& name);
// Opens an existing file and loads it whole (unwrapping the container). Needs read
// permission only.
void ZReset(TZfile& f, std::uint16_t elementSize);
// Starts a new, empty contents for the bound name. Checks at once that the file could be
// written later (raising "File access denied" and the like) but leaves the disk alone: the
// old contents stay until a flush has completed the new ones.
void ZRewrite(TZfile& f, std::uint16_t elementSize);
// Copies count x ElementSize bytes, cut to what is left, to dest.
void ZBlockRead(TZfile& f, void* dest, std::int32_t count);
void ZBlockWrite(TZfile& f, const void* source, std::int32_t count);
void ZSeek(TZfile& f, std::int32_t offset);
std::int32_t ZFilePos(const TZfile& f);
std::int32_t ZFileSize(const TZfile& f);
// With flush, replaces the disk file's contents safely (raw or wrapped, by Wrapped); then
// releases the buffer. Without flush the disk file stays as it was.
void ZClose(TZfile& f, bool flush);

// A file's whole contents (unwrapped when it carries the container), read through a
// memory file that is closed without flushing.
Block ZReadWhole(const std::string& name);

// A file's contents, read in parts where they are wanted: a raw file is read in place,
// each part straight into its caller's block, with no copy of the whole file made first;
// a file in the container is unwrapped in memory when opened. Opening fails as ZReset
// does.
class TZReader {
  public:
    explicit TZReader(const std::string& name);

    std::uint64_t Size() const { return wrapped_ ? contents_.size() : file_.Size(); }
    // Fills the parts, in order, with the contents from offset on, and returns how many
    // bytes it read: fewer than the parts hold only where the contents end.
    std::size_t ReadSome(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts);
    // The same, where contents that end first raise EInOutError "Read beyond end of file".
    void Read(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts);
    void Read(std::uint64_t offset, std::span<std::uint8_t> part) { Read(offset, {&part, 1}); }
    // The whole contents (for a wrapped file, handed over: read nothing after this).
    Block ReadAll();

  private:
    TFileReader file_;
    bool wrapped_ = false;
    Block contents_;  // a wrapped file's contents
};

// Internal steps of the memory file, exposed for tests.
// Unwraps the container from a file's bytes when there is one.
Block ZLoadFile(Block fileBytes, bool& wrapped);
// Writes data to the named file inside the container.
void ZStoreWrapped(const std::string& name, const std::uint8_t* data, std::int32_t size);

// One zlib stream at level 9 of the input, in a block exactly as long as the stream. An
// input too large for the first output length to fit a signed 32-bit size, or a negative
// size, raises ECompressionError.
Block ZCompressBuffer(const std::uint8_t* input, std::int32_t inputSize);
// The contents of one complete zlib stream; sizeGuess 0 means no guess. The guess is the
// first length of the output only up to what inputSize bytes can inflate to (about 1032
// times as much); the result does not depend on it. Output beyond what a signed 32-bit
// size can hold raises EDecompressionError.
Block ZDecompressBuffer(const std::uint8_t* input, std::int32_t inputSize, std::int32_t sizeGuess);
// The same, with the output also counted against budget, which several calls running at
// once may share: output beyond what is left of it raises EDecompressionError (and makes
// the other calls sharing it fail as soon as they produce more).
Block ZDecompressBuffer(const std::uint8_t* input, std::int32_t inputSize, std::int32_t sizeGuess,
                        std::atomic<std::int64_t>& budget);

// Whether input is one complete zlib stream that inflates to exactly the size bytes at
// data: the proof that a stream made earlier serves for these contents. Never raises; a
// damaged stream or one of other contents gives false.
bool ZStreamHolds(std::span<const std::uint8_t> input, const std::uint8_t* data, std::size_t size);

// Test seam: when set and returning true for an input, ZCompressBuffer fails on it with
// ECompressionError as a zlib error would. Called from any thread; an empty function
// removes it.
void SetCompressFaultHook(std::function<bool(const std::uint8_t* input, std::int32_t size)> hook);
