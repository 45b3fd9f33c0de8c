#include "zfiles/zfiles.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "base/le.h"
#include "platform/diskio.h"

namespace {

constexpr std::uint32_t kZlibMagic = 0x42494C5A;  // "ZLIB" read as one little-endian number
constexpr std::int64_t kMaxSize = INT32_MAX;

void* ZAlloc(void*, uInt items, uInt size) {
    return std::calloc(items, size);
}
void ZFree(void*, void* p) {
    std::free(p);
}

std::int64_t RoundUp256(std::int64_t n) {
    return (n + 255) / 256 * 256;
}

// A zlib stream that is ended when it goes out of scope unless End was called, so that no
// exception leaves its state behind.
struct ZStream {
    explicit ZStream(int (*end)(z_streamp)) : end_(end) {}
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    ~ZStream() {
        if (live) end_(&s);
    }
    int End() {
        live = false;
        return end_(&s);
    }
    z_stream s{};
    bool live = false;

  private:
    int (*end_)(z_streamp);
};

std::function<bool(const std::uint8_t*, std::int32_t)> gCompressFault;

}  // namespace

void ZAssign(TZfile& f, const std::string& name) {
    f.FileName = name;
    f.Wrapped = false;
    f.DiskFile.Name = name;
}

void ZReset(TZfile& f, std::uint16_t elementSize) {
    bool wrapped = false;
    Block contents = ZLoadFile(ReadFileWhole(f.FileName), wrapped);
    f.DiskFile.Open = true;
    f.ElementSize = elementSize;
    f.Position = 0;
    f.Wrapped = wrapped;
    f.Size = static_cast<std::int32_t>(contents.size());
    f.Capacity = f.Size;
    f.Buffer = std::move(contents);
}

void ZRewrite(TZfile& f, std::uint16_t elementSize) {
    CheckCanReplace(f.FileName);
    f.DiskFile.Open = true;
    f.Size = 0;
    f.Position = 0;
    f.ElementSize = elementSize;
    f.Buffer = Block();
    f.Buffer.ResizeUninit(ZGrowthStep);
    f.Capacity = ZGrowthStep;
}

void ZBlockRead(TZfile& f, void* dest, std::int32_t count) {
    std::int64_t n = static_cast<std::int64_t>(std::max(count, 0)) * f.ElementSize;
    n = std::min<std::int64_t>(n, f.Size - f.Position);
    if (n <= 0) return;
    std::memcpy(dest, f.Buffer.data() + f.Position, static_cast<std::size_t>(n));
    f.Position += static_cast<std::int32_t>(n);
}

void ZBlockWrite(TZfile& f, const void* source, std::int32_t count) {
    std::int64_t n = static_cast<std::int64_t>(std::max(count, 0)) * f.ElementSize;
    if (n == 0) return;
    if (f.Position + n > kMaxSize)
        throw ETooLarge("File too large (more than " + std::to_string(kMaxSize) +
                        " bytes, the most a file held in memory may take)");
    if (n > f.Capacity - f.Position) {
        std::int64_t capacity = std::min<std::int64_t>(f.Position + n + ZGrowthStep, kMaxSize);
        // The allocation may fail: nothing of the memory file has changed before it.
        f.Buffer.ResizeUninit(static_cast<std::size_t>(capacity));
        f.Capacity = static_cast<std::int32_t>(capacity);
    }
    if (n > f.Size - f.Position) f.Size = static_cast<std::int32_t>(f.Position + n);
    std::memcpy(f.Buffer.data() + f.Position, source, static_cast<std::size_t>(n));
    f.Position += static_cast<std::int32_t>(n);
}

void ZSeek(TZfile& f, std::int32_t offset) {
    f.Position = std::clamp(offset, 0, f.Size);
}

std::int32_t ZFilePos(const TZfile& f) {
    return f.Position;
}
std::int32_t ZFileSize(const TZfile& f) {
    return f.Size;
}

void ZClose(TZfile& f, bool flush) {
    if (flush) {
        if (f.Wrapped)
            ZStoreWrapped(f.FileName, f.Buffer.data(), f.Size);
        else
            ReplaceFileContents(f.FileName, {{f.Buffer.data(), static_cast<std::size_t>(f.Size)}});
    }
    f.DiskFile.Open = false;
    f.Buffer = Block();
    f.Size = 0;
    f.Position = 0;
    f.Capacity = 0;
}

Block ZReadWhole(const std::string& name) {
    TZfile f;
    ZAssign(f, name);
    ZReset(f, 1);
    Block contents = std::move(f.Buffer);
    contents.ResizeUninit(static_cast<std::size_t>(f.Size));
    ZClose(f, false);
    return contents;
}

TZReader::TZReader(const std::string& name) : file_(name) {
    std::uint8_t magic[4];
    if (file_.Size() > 12 && ReadSome(0, {{magic}}) == 4 && GetU32(magic) == kZlibMagic) {
        Block bytes;
        bytes.ResizeUninit(static_cast<std::size_t>(file_.Size()));
        const std::span<std::uint8_t> all(bytes.data(), bytes.size());
        if (file_.ReadAt(0, {&all, 1}) != bytes.size()) RaiseInOutError(IOERR_READ_BEYOND_EOF);
        contents_ = ZLoadFile(std::move(bytes), wrapped_);
    }
}

std::size_t TZReader::ReadSome(std::uint64_t offset,
                               std::span<const std::span<std::uint8_t>> parts) {
    if (!wrapped_) return file_.ReadAt(offset, parts);
    std::size_t got = 0;
    for (auto part : parts) {
        if (offset >= contents_.size()) break;
        const std::size_t n = std::min<std::uint64_t>(part.size(), contents_.size() - offset);
        if (n) std::memcpy(part.data(), contents_.data() + offset, n);
        offset += n;
        got += n;
        if (n < part.size()) break;
    }
    return got;
}

void TZReader::Read(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts) {
    std::size_t wanted = 0;
    for (auto part : parts) wanted += part.size();
    if (ReadSome(offset, parts) != wanted) RaiseInOutError(IOERR_READ_BEYOND_EOF);
}

Block TZReader::ReadAll() {
    if (wrapped_) return std::move(contents_);
    Block bytes;
    bytes.ResizeUninit(static_cast<std::size_t>(file_.Size()));
    Read(0, std::span<std::uint8_t>(bytes.data(), bytes.size()));
    return bytes;
}

Block ZLoadFile(Block fileBytes, bool& wrapped) {
    wrapped = false;
    if (fileBytes.size() <= 12 || GetU32(fileBytes.data()) != kZlibMagic) return fileBytes;
    std::uint32_t compressedSize = GetU32(fileBytes.data() + 4);
    std::uint32_t uncompressedSize = GetU32(fileBytes.data() + 8);
    if (compressedSize > fileBytes.size() - 12)
        RaiseInOutError(IOERR_READ_BEYOND_EOF,
                        "the \"ZLIB\" container's stream is " + std::to_string(compressedSize) +
                            " bytes long, and " + std::to_string(fileBytes.size() - 12) +
                            " follow its header");
    // The stored size is only a first guess; one that does not fit 32 bits is no guess.
    std::int32_t guess =
        uncompressedSize > kMaxSize ? 0 : static_cast<std::int32_t>(uncompressedSize);
    Block contents;
    try {
        contents = ZDecompressBuffer(fileBytes.data() + 12,
                                     static_cast<std::int32_t>(compressedSize), guess);
    } catch (const EDecompressionError& e) {
        if (e.Cause.empty()) throw;
        throw EDecompressionError("the \"ZLIB\" container holds a " + e.Cause);
    }
    wrapped = true;
    return contents;
}

void ZStoreWrapped(const std::string& name, const std::uint8_t* data, std::int32_t size) {
    Block stream = ZCompressBuffer(data, size);
    std::uint8_t header[12];
    PutU32(header, kZlibMagic);
    PutU32(header + 4, static_cast<std::uint32_t>(stream.size()));
    PutU32(header + 8, static_cast<std::uint32_t>(size));
    ReplaceFileContents(name, {{header, 12}, stream.span()});
}

void SetCompressFaultHook(std::function<bool(const std::uint8_t*, std::int32_t)> hook) {
    gCompressFault = std::move(hook);
}

Block ZCompressBuffer(const std::uint8_t* input, std::int32_t inputSize) {
    if (gCompressFault && gCompressFault(input, inputSize)) throw ECompressionError();
    if (inputSize < 0) throw ECompressionError();
    const std::int64_t n = inputSize;
    // In 64 bits: near the 32-bit limit the first length exceeds what a block may hold.
    const std::int64_t first = RoundUp256(n + n / 10 + 12);
    if (first > kMaxSize) throw ECompressionError();
    Block out;
    out.ResizeUninit(static_cast<std::size_t>(first));

    ZStream z(deflateEnd);
    z.s.zalloc = ZAlloc;
    z.s.zfree = ZFree;
    if (deflateInit(&z.s, Z_BEST_COMPRESSION) != Z_OK) throw ECompressionError();
    z.live = true;
    z.s.next_in = const_cast<Bytef*>(input);
    z.s.avail_in = static_cast<uInt>(n);
    z.s.next_out = out.data();
    z.s.avail_out = static_cast<uInt>(out.size());
    for (;;) {
        int r = deflate(&z.s, Z_FINISH);
        if (r == Z_STREAM_END) break;
        if ((r != Z_OK && r != Z_BUF_ERROR) || z.s.avail_out != 0 || out.size() + 256 > kMaxSize)
            throw ECompressionError();
        std::size_t used = out.size();
        out.ResizeUninit(used + 256);
        z.s.next_out = out.data() + used;
        z.s.avail_out = 256;
    }
    std::size_t total = z.s.total_out;
    if (z.End() != Z_OK) throw ECompressionError();
    out.ResizeUninit(total);
    return out;
}

namespace {

// What went wrong in an inflate call that returned r without filling its output.
EDecompressionError InflateError(int r, const z_stream& s) {
    if (r == Z_DATA_ERROR || r == Z_NEED_DICT)
        return EDecompressionError(std::string("damaged zlib stream: ") +
                                   (r == Z_NEED_DICT   ? "it asks for a preset dictionary"
                                    : s.msg != nullptr ? s.msg
                                                       : "invalid data"));
    if (r == Z_BUF_ERROR || r == Z_OK)  // no input left before the end of the stream
        return EDecompressionError("zlib stream cut short before its end");
    return EDecompressionError();
}

// The most a zlib stream of n bytes can inflate to: deflate's best ratio is about 1032:1.
std::int64_t MostInflated(std::int64_t n) {
    return n * 1032 + 256;
}

// The most output room offered to one inflate call, so that the output is counted against
// its limits at least this often however large the block is.
constexpr std::int64_t kMaxOffer = std::int64_t{16} << 20;

Block Inflate(const std::uint8_t* input, std::int32_t inputSize, std::int32_t sizeGuess,
              std::atomic<std::int64_t>* budget) {
    if (inputSize < 0) throw EDecompressionError();
    const std::int64_t n = inputSize;
    // One step of new room per fill; never 0, so that an empty input cannot loop.
    const std::int64_t step = std::max<std::int64_t>(RoundUp256(n), 256);
    // The guess is believed only up to what the stream can produce: a wrong size field
    // must not make a small stream allocate gigabytes up front.
    std::int64_t room = sizeGuess > 0 ? std::min<std::int64_t>(sizeGuess, MostInflated(n)) : step;

    // The block's allocation grows geometrically while the room offered to zlib grows by
    // one step at a time, so that a small stream with a large output costs no quadratic
    // copying.
    Block out;
    try {
        out.ResizeUninit(static_cast<std::size_t>(room));
    } catch (const EOutOfMemory&) {
        if (room <= step) throw;
        room = step;  // a guess larger than the memory at hand: start small instead
        out.ResizeUninit(static_cast<std::size_t>(room));
    }
    ZStream z(inflateEnd);
    z.s.zalloc = ZAlloc;
    z.s.zfree = ZFree;
    z.s.next_in = const_cast<Bytef*>(input);
    z.s.avail_in = static_cast<uInt>(n);
    if (inflateInit2(&z.s, 15) != Z_OK) throw EDecompressionError();
    z.live = true;
    std::int64_t counted = 0;
    for (;;) {
        const auto done = static_cast<std::int64_t>(z.s.total_out);
        z.s.next_out = out.data() + done;
        z.s.avail_out = static_cast<uInt>(std::min(room - done, kMaxOffer));
        int r = inflate(&z.s, Z_FINISH);
        // What came out counts against the limits before anything else happens.
        const auto total = static_cast<std::int64_t>(z.s.total_out);
        const std::string tooLong =
            "zlib stream of more than " + std::to_string(kMaxSize) + " bytes of contents";
        if (total > kMaxSize) throw EDecompressionError(tooLong);
        if (budget != nullptr) {
            const std::int64_t fresh = total - counted;
            counted = total;
            if (budget->fetch_sub(fresh) < fresh) throw EDecompressionError(tooLong);
        }
        if (r == Z_STREAM_END) break;
        // A full output is never a failure, whatever code zlib returns for it.
        if (z.s.avail_out != 0 || (r != Z_OK && r != Z_BUF_ERROR)) throw InflateError(r, z.s);
        if (total < room) continue;  // the block holds room not yet offered
        room = std::min(room + step, kMaxSize + 1);
        if (static_cast<std::size_t>(room) > out.size()) {
            std::int64_t grown = std::min<std::int64_t>(
                std::max<std::int64_t>(room, static_cast<std::int64_t>(out.size()) * 3 / 2),
                kMaxSize + 1);
            out.ResizeUninit(static_cast<std::size_t>(grown));
        }
    }
    const std::size_t total = z.s.total_out;
    if (z.End() != Z_OK) throw EDecompressionError();
    out.ResizeUninit(total);
    return out;
}

}  // namespace

Block ZDecompressBuffer(const std::uint8_t* input, std::int32_t inputSize, std::int32_t sizeGuess) {
    return Inflate(input, inputSize, sizeGuess, nullptr);
}

Block ZDecompressBuffer(const std::uint8_t* input, std::int32_t inputSize, std::int32_t sizeGuess,
                        std::atomic<std::int64_t>& budget) {
    return Inflate(input, inputSize, sizeGuess, &budget);
}

bool ZStreamHolds(std::span<const std::uint8_t> input, const std::uint8_t* data, std::size_t size) {
    if (input.size() > UINT_MAX) return false;
    ZStream z(inflateEnd);
    z.s.zalloc = ZAlloc;
    z.s.zfree = ZFree;
    z.s.next_in = const_cast<Bytef*>(input.data());
    z.s.avail_in = static_cast<uInt>(input.size());
    if (inflateInit2(&z.s, 15) != Z_OK) return false;
    z.live = true;
    // Inflated a window at a time and compared as it comes: no block of the contents'
    // length is needed, and the first difference ends the work.
    std::uint8_t window[16384];
    std::size_t done = 0;
    for (;;) {
        z.s.next_out = window;
        z.s.avail_out = sizeof window;
        const int r = inflate(&z.s, Z_NO_FLUSH);
        const std::size_t got = sizeof window - z.s.avail_out;
        if (got > size - done || (got != 0 && std::memcmp(window, data + done, got) != 0))
            return false;
        done += got;
        if (r == Z_STREAM_END) return done == size && z.s.avail_in == 0;
        if (r != Z_OK) return false;
    }
}
