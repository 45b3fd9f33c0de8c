// Whole-file disk access for the memory file: read a file in one go, and replace a file's
// contents so that the old contents survive any failure (write the new contents to a
// temporary file beside the target, flush it to disk, put it in the target's place).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/block.h"
#include "base/exceptions.h"
#include "platform/filestamp.h"

// Reads the whole regular file. Raises EInOutError ("File not found", "File access
// denied (it is a folder, not a file)", ...) when it cannot, and ETooLarge for a file
// longer than a signed 32-bit size; needs read permission only and changes nothing on
// disk. Messages say the cause, not the file: the caller names it.
Block ReadFileWhole(const std::string& name);

// A regular file open for reading at any offset, for readers that put its parts straight
// into the blocks where they stay. Opening fails as ReadFileWhole does.
class TFileReader {
  public:
    explicit TFileReader(const std::string& name);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    std::uint64_t Size() const { return size_; }
    // The file's stamp when it was opened.
    const FileStamp& Stamp() const { return stamp_; }
    // The whole file mapped into memory, read only, for as long as the reader lives; a
    // page is read when first touched, so a part of a large file is looked at without
    // reading the rest. A file that shrinks meanwhile cannot be read past its new end (the
    // process would be stopped by the system): for commands that hold a file for moments.
    // Raises EInOutError when the system maps nothing.
    std::span<const std::uint8_t> Map();
    // Fills the parts, in order, with the file's bytes from offset on, and returns how many
    // bytes it read: fewer than the parts hold only where the file ends. A failing read
    // raises EInOutError.
    std::size_t ReadAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts);

  private:
    friend void ReplaceFileContents(const std::string&, const TFileReader&, std::uint64_t,
                                    std::span<const std::span<const std::uint8_t>>);
    int fd_ = -1;
    std::uint64_t size_ = 0;
    FileStamp stamp_;
    void* map_ = nullptr;
};

// Checks at once what would make ReplaceFileContents fail: a missing folder, a folder that
// may not be written, an existing target that is not a regular file (a folder, a device, a
// FIFO or a socket, or a symbolic link to one) or that may not be written (a target
// without any write permission bit counts as read-only for every user). Raises
// EInOutError ("File access denied", "File not found") with the cause ("the folder D may
// not be written", "the file system is read-only", "it is a FIFO, not a regular file")
// and touches nothing.
void CheckCanReplace(const std::string& name);

// Replaces the file's contents with the concatenation of parts. Either the file holds
// exactly the new contents afterwards, or it is byte for byte as before and no temporary
// file is left. An existing target keeps its permission bits, and its owner and group
// where the process may set them. The new contents are a new file put over the name:
// other hard links to the old file keep the old contents, and extended attributes and
// access control lists of the old file are not carried over.
//
// A process killed during the save (or a power cut) leaves the old or the new file. The
// new contents are written to a file without a name (O_TMPFILE) and named only once they
// are on disk: a new target gets its name in one step; an existing one is replaced by
// linking the file under a temporary name (".quenvar-XXXXXX-CCCCCCCC") and renaming
// that over the target right after, so only a stop between those two calls leaves a temporary file,
// then a complete copy of the new contents. Where the file system makes no unnamed
// files, the file is written under the temporary name from the start. Each save removes
// the temporary files that saves cut short left in its folder: every save keeps its own
// locked (flock) while it runs, so a temporary file that can be locked has been left. A
// temporary name carries a check of the folder it was made in (IsTemporaryName), so
// that no file of the user's is ever taken for one. Where the file system refuses locks
// (ENOLCK, as on a network file system without a lock manager) a save goes on unlocked,
// and no save there removes a file, since none can be told from a running save's.
void ReplaceFileContents(const std::string& name,
                         std::span<const std::span<const std::uint8_t>> parts);
void ReplaceFileContents(const std::string& name,
                         std::initializer_list<std::span<const std::uint8_t>> parts);
// The same with the first headBytes bytes of the file head reads before the parts. The
// head is copied inside the system where it can (as cp copies a file), never held whole in
// this process's memory; a head shorter than headBytes fails the replace.
void ReplaceFileContents(const std::string& name, const TFileReader& head, std::uint64_t headBytes,
                         std::span<const std::span<const std::uint8_t>> parts);

// Whether name (a file name without folder) is one that the saves into folder give their
// temporary files: a file of that name there may be what a save cut short left.
bool IsTemporaryName(const std::string& folder, const std::string& name);
// A new random name of that kind for the folder (an existing folder), as a save makes one.
std::string TemporaryNameIn(const std::string& folder);

// Writing inside a folder and nowhere else, for commands that write many files into a
// folder the user named: the folder itself may be a symbolic link the user chose, but
// every name inside it (a subfolder, a file) is reached relative to it and never through
// a symbolic link.
//
// What a name stands for on disk, as far as writing a regular file there goes.
enum class NodeKind { Missing, Regular, Folder, Link, Fifo, CharDevice, BlockDevice, Socket };
// "a folder", "a symbolic link", "a named pipe (FIFO)", "a character device", ...
std::string NodeKindText(NodeKind kind);

// Something in the way of a write inside a folder: its path relative to the folder
// ("005_NAME", "sounds.json") and what it is. An empty Name: nothing is in the way.
struct InTheWay {
    std::string Name;
    NodeKind Kind = NodeKind::Missing;
};
// The first of names (paths relative to folder, such as "005_NAME/0.wav") that cannot be
// written as a regular file inside folder without following a link or putting something
// aside: on its way a symbolic link or anything but a folder, and at its end anything
// but a regular file. Names that do not exist are in nobody's way.
InTheWay FirstInTheWay(const std::string& folder, const std::vector<std::string>& names);
// Replaces the contents of the file `name` inside folder as ReplaceFileContents does,
// creating the folders on its way that are missing. A link on the way or at the file
// itself, a ".." and an existing target that is not a regular file that may be written
// raise EInOutError ("File access denied" with the cause: "D is a symbolic link, not a
// folder", "it is a FIFO, not a regular file") with nothing written.
void ReplaceFileInside(const std::string& folder, const std::string& name,
                       std::span<const std::span<const std::uint8_t>> parts);

// Holding a file for a command that reads it, changes it and writes it back, so that two
// such commands at once cannot both start from the same contents and lose one's change.
// The lock is advisory (flock): it binds only programs that take it too.
//
// Another process holds the file longer than a TFileLock waits.
class EFileLocked : public Exception {
  public:
    using Exception::Exception;
};

class TFileLock {
  public:
    static constexpr std::chrono::milliseconds DefaultWait{5000};

    // Locks the regular file name (a symbolic link is followed, as a save follows it),
    // waiting up to `wait` while another process holds it; still held then, it raises
    // EFileLocked. A save replaces the file by a new one under its name: a lock taken on
    // the file it replaced is let go and the new file is locked instead. Nothing is
    // locked, without a word, where there is nothing to lose or the lock cannot be had:
    // a name that is no regular file (missing: a new file) or cannot be opened (the
    // command's own read or write says why), and a file system that refuses locks.
    explicit TFileLock(const std::string& name, std::chrono::milliseconds wait = DefaultWait);
    TFileLock(TFileLock&& other) noexcept;
    TFileLock& operator=(TFileLock&& other) noexcept;
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    ~TFileLock();  // lets the file go

    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Test seam: the stages of a disk operation at which a fault can be injected. Create is
// asked before each attempt to create the temporary file; Unnamed too, before the attempt
// to create an unnamed one (EOPNOTSUPP there makes the save write a named temporary file,
// as on a file system without unnamed files). Link is asked before the unnamed file is
// given a name (ENOENT: it cannot be, as without /proc, so a named temporary file is
// written instead). Rename is the step that puts the new contents under the target's
// name: the rename over it, or for a new target the link straight to its name. Lock is
// asked before each attempt to lock a file without waiting (flock): a save's temporary
// file, a leftover it looks at, a file held with TFileLock (ENOLCK there: the file
// system refuses locks).
enum class DiskStage { Open, Read, Create, Unnamed, Write, Sync, Link, Rename, Lock };
// The hook returns an errno value to make that stage fail with it, or 0 to go on.
// An empty function removes the hook.
void SetDiskFaultHook(std::function<int(DiskStage)> hook);
