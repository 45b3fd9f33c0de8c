#include "platform/diskio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace {

std::function<int(DiskStage)> gFaultHook;

// Temporary files of a replace are named this, six random letters and digits, "-" and
// eight hexadecimal digits that check the six against the folder the file lies in (its
// inode number): ".quenvar-AbC123-0f3e9a71". A user's file that merely starts so (a
// ".quenvar-backup"), or a copy of a temporary file in another folder, fails the check
// and is never taken for one.
constexpr std::string_view kTempPrefix = ".quenvar-";
constexpr std::size_t kTempRandom = 6;
constexpr std::size_t kTempCheck = 8;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

NodeKind KindOf(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return NodeKind::Regular;
        case S_IFDIR:
            return NodeKind::Folder;
        case S_IFLNK:
            return NodeKind::Link;
        case S_IFIFO:
            return NodeKind::Fifo;
        case S_IFCHR:
            return NodeKind::CharDevice;
        case S_IFBLK:
            return NodeKind::BlockDevice;
        default:
            return NodeKind::Socket;
    }
}

// Why a name that is no regular file cannot be read or written as one.
std::string NotAFile(mode_t mode) {
    const NodeKind kind = KindOf(mode);
    return kind == NodeKind::Folder ? "it is a folder, not a file"
                                    : "it is " + NodeKindText(kind) + ", not a regular file";
}

// Refuses an existing target a save may not replace: anything but a regular file (a
// folder, a device, a FIFO or a socket would be swapped for a regular file), a file
// without any write permission bit (read-only for every user) and one this process may
// not write (writeErr: the errno of that check, or 0).
void RequireReplaceable(const struct stat& st, int writeErr) {
    if (!S_ISREG(st.st_mode)) RaiseInOutError(IOERR_ACCESS_DENIED, NotAFile(st.st_mode));
    if ((st.st_mode & 0222) == 0) RaiseInOutError(IOERR_ACCESS_DENIED, "the file is read-only");
    if (writeErr == EROFS) RaiseOSError(EROFS);
    if (writeErr != 0) RaiseInOutError(IOERR_ACCESS_DENIED, "no permission to write it");
}

// Returns the injected errno for a stage, or 0.
int Fault(DiskStage stage) {
    return gFaultHook ? gFaultHook(stage) : 0;
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

std::string FolderOf(const std::string& name) {
    auto parent = std::filesystem::path(name).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A symbolic link to an existing file is followed, so that saving through it replaces the
// file it points to rather than the link.
std::string ResolveTarget(const std::string& name) {
    char buf[PATH_MAX];
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(name.c_str(), buf))
        return buf;
    return name;
}

mode_t DefaultFileMode() {
    static const mode_t mode = [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Writes the parts in order, gathering up to IOV_MAX of them a call.
bool WriteAll(int fd, std::span<const std::span<const std::uint8_t>> parts) {
    std::vector<iovec> iov;
    iov.reserve(parts.size());
    for (auto part : parts)
        if (!part.empty()) iov.push_back({const_cast<std::uint8_t*>(part.data()), part.size()});
    std::size_t first = 0;
    while (first < iov.size()) {
        int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        ssize_t w = ::writev(fd, iov.data() + first, count);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Step over what was written, possibly ending inside a part.
        auto done = static_cast<std::size_t>(w);
        while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
        if (first < iov.size()) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + done;
            iov[first].iov_len -= done;
        }
    }
    return true;
}

// The check part of a temporary name: 32 bits of a 64-bit FNV-1a hash of the random part
// and the folder's inode number, in hexadecimal.
std::string TempCheck(std::string_view random, ino_t folder) {
    std::uint64_t h = 0xcbf29ce484222325u;
    auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 0x100000001b3u; };
    for (char c : std::string_view("quenvar temporary file")) mix(static_cast<std::uint8_t>(c));
    for (char c : random) mix(static_cast<std::uint8_t>(c));
    for (std::size_t i = 0; i < sizeof(std::uint64_t); ++i)
        mix(static_cast<std::uint8_t>(static_cast<std::uint64_t>(folder) >> (8 * i)));
    char text[kTempCheck + 1];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>((h >> 32) ^ h));
    return text;
}

std::string RandomTempName(ino_t folder) {
    static thread_local std::mt19937_64 rng = [] {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd()};
        return std::mt19937_64(seed);
    }();
    std::string random;
    for (std::size_t i = 0; i < kTempRandom; ++i)
        random += kTempAlphabet[rng() % kTempAlphabet.size()];
    return std::string(kTempPrefix) + random + "-" + TempCheck(random, folder);
}

bool IsTempName(std::string_view name, ino_t folder) {
    if (name.size() != kTempPrefix.size() + kTempRandom + 1 + kTempCheck ||
        !name.starts_with(kTempPrefix))
        return false;
    const std::string_view random = name.substr(kTempPrefix.size(), kTempRandom);
    return random.find_first_not_of(kTempAlphabet) == std::string_view::npos &&
           name[kTempPrefix.size() + kTempRandom] == '-' &&
           name.substr(kTempPrefix.size() + kTempRandom + 1) == TempCheck(random, folder);
}

// The inode number of an open folder (O_PATH will do), which the temporary names check.
ino_t FolderInode(int dir) {
    struct stat st;
    if (::fstat(dir, &st) != 0) RaiseOSError(errno);
    return st.st_ino;
}

// Takes the lock of a temporary file without waiting. Returns 0 or the errno: EWOULDBLOCK
// while another process holds it; any other error says that this file system refuses
// locks (ENOLCK where no lock manager runs).
int TryLock(int fd) {
    if (int err = Fault(DiskStage::Lock)) return err;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

// Every temporary file of a replace is locked (flock) by the save that made it from before
// it has a name until it has replaced the target, and the lock goes with the process. So
// a temporary file that can be locked is one that a save cut short (killed, or a power cut)
// left: it is removed. Only regular files of this user with one name, named as this
// folder's temporary files are, are looked at. Where the file system refuses locks, a
// running save cannot be told from one cut short, and nothing is removed.
void RemoveIfStale(int dir, const std::string& name) {
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES)  // a temporary file takes the mode of its target
        fd = ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    Fd file(fd);
    struct stat st, now;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1 || TryLock(fd) != 0)
        return;
    // Still the same file under that name (no other cleaner removed it and a save used it
    // again in between): the names are random, this only closes the gap.
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino)
        ::unlinkat(dir, name.c_str(), 0);
}

void RemoveStaleTemporaries(int dir, ino_t folder) {
    int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return;
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        ::close(copy);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing))
        if (IsTempName(entry->d_name, folder)) found.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : found) RemoveIfStale(dir, name);
}

// The file the new contents are written to: unnamed (name empty until NameUnnamed gives it
// one), or created under a temporary name.
struct TempFile {
    Fd fd;
    std::string name;
    bool named = false;
};

// Errors with which a file system or kernel says it makes no unnamed files.
bool RefusesUnnamed(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

TempFile CreateTemporary(int dir, ino_t folder, bool unnamed) {
    if (unnamed) {
        int err = Fault(DiskStage::Create);
        if (err == 0) err = Fault(DiskStage::Unnamed);
        Fd fd(err != 0 ? -1 : ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (err == 0 && fd.get() < 0) err = errno;
        if (err == 0) {
            // Nobody else can reach it yet; where locks are refused it goes unlocked.
            TryLock(fd.get());
            return {std::move(fd), {}, false};
        }
        if (!RefusesUnnamed(err)) RaiseOSError(err);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (int err = Fault(DiskStage::Create)) RaiseOSError(err);
        std::string name = RandomTempName(folder);
        Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            RaiseOSError(errno);
        }
        // Locked before anything is written. Another save may have taken it for a leftover
        // between its creation and the lock: that save holds the lock and removes the
        // file, and another name is tried. Where the file system refuses locks the file
        // is used unlocked: no save there removes a file it cannot lock.
        const int locked = TryLock(fd.get());
        struct stat st, now;
        if (::fstat(fd.get(), &st) != 0) RaiseOSError(errno);
        if (locked != EWOULDBLOCK && st.st_nlink > 0) return {std::move(fd), std::move(name), true};
        // Not left behind, whoever removes it first.
        if (locked == EWOULDBLOCK && ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlinkat(dir, name.c_str(), 0);
    }
    RaiseOSError(EEXIST);
}

// The first Bytes bytes of an open file, to go before the parts of a replace.
struct FileHead {
    int Fd = -1;
    std::uint64_t Bytes = 0;
};

// Copies the head to the end of out, inside the system where it can (copy_file_range, as cp
// does), otherwise through a buffer. Returns 0 or an errno (EIO: the file ended early).
int CopyHead(int out, const FileHead& head) {
    loff_t from = 0;
    bool inside = true;
    std::vector<std::uint8_t> buffer;
    while (std::uint64_t(from) < head.Bytes) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(head.Bytes - std::uint64_t(from), std::uint64_t{1} << 30));
        ssize_t n;
        if (inside) {
            n = ::copy_file_range(head.Fd, &from, out, nullptr, want, 0);
            if (n < 0 && from == 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inside = false;  // not between these files here: through a buffer
                continue;
            }
        } else {
            buffer.resize(std::min<std::size_t>(want, 1 << 20));
            n = ::pread(head.Fd, buffer.data(), buffer.size(), from);
            if (n > 0) {
                const std::span<const std::uint8_t> got(buffer.data(), std::size_t(n));
                if (!WriteAll(out, {&got, 1})) return errno;
                from += n;
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
    }
    return 0;
}

// Writes the head and the parts and gives the file the old file's owner, group and mode
// (or the mode of a new file), then flushes it to disk. Returns 0 or the errno of the
// failing step.
int Fill(const TempFile& tmp, const FileHead* head,
         std::span<const std::span<const std::uint8_t>> parts, const struct stat* old,
         mode_t mode) {
    int err = Fault(DiskStage::Write);
    if (err == 0 && head != nullptr) err = CopyHead(tmp.fd.get(), *head);
    if (err == 0 && !WriteAll(tmp.fd.get(), parts)) err = errno;
    // The old file's owner and group go to the new one where the process may set them
    // (the superuser always; an owner may still give it one of its own groups); where it
    // may not, the new file stays the process's, as any file it creates. Before the mode:
    // a change of owner clears the set-user-ID and set-group-ID bits.
    if (err == 0 && old != nullptr && ::fchown(tmp.fd.get(), old->st_uid, old->st_gid) != 0 &&
        ::fchown(tmp.fd.get(), static_cast<uid_t>(-1), old->st_gid) != 0) {
        // Neither may be set: not a failure of the save.
    }
    if (err == 0 && ::fchmod(tmp.fd.get(), mode) != 0) err = errno;
    if (err == 0 && (err = Fault(DiskStage::Sync)) == 0 && ::fsync(tmp.fd.get()) != 0) err = errno;
    return err;
}

// NameUnnamed's answer when this system gives unnamed files no names (no /proc, and no
// right to link a descriptor itself); not an errno.
constexpr int kNoUnnamedLink = -1;

// Errors of linkat that say the way of linking is not available here, rather than that
// the file system failed.
bool RefusesLink(int err) {
    return err == ENOENT || err == EPERM || err == EACCES || err == EOPNOTSUPP || err == EINVAL;
}

// Links the written unnamed file into the folder: straight under leaf when it is given
// and free (a new target then appears whole, in one step), otherwise under a temporary
// name in tmp.name, which the caller renames over the target at once. Returns 0, an errno
// or kNoUnnamedLink.
int NameUnnamed(TempFile& tmp, int dir, ino_t folder, const std::string& leaf) {
    if (int err = Fault(DiskStage::Link)) return RefusesLink(err) ? kNoUnnamedLink : err;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", tmp.fd.get());
    auto link = [&](const std::string& as) {
        if (::linkat(AT_FDCWD, self, dir, as.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        const int err = errno;
        if (err == EEXIST) return err;
        // Without /proc: linking the descriptor itself, which needs a capability.
        if (::linkat(tmp.fd.get(), "", dir, as.c_str(), AT_EMPTY_PATH) == 0) return 0;
        return errno == EEXIST ? EEXIST : err;
    };
    if (!leaf.empty()) {
        if (int err = Fault(DiskStage::Rename)) return err;  // the step that names the target
        const int err = link(leaf);
        if (err != EEXIST) return err == 0 ? 0 : RefusesLink(err) ? kNoUnnamedLink : err;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomTempName(folder);
        const int err = link(name);
        if (err == 0) {
            tmp.name = std::move(name);
            return 0;
        }
        if (err != EEXIST) return RefusesLink(err) ? kNoUnnamedLink : err;
    }
    return EEXIST;
}

// Replaces the file leaf of the folder dir (opened, O_PATH will do) with the parts. The
// new contents go into a file that has no name while it is written, so that a save cut
// short leaves nothing behind; where the file system cannot make one, into a named
// temporary file, which a later save removes if it is left. The rename replaces whatever
// has the name, never the file a link there points to. The caller has checked the target.
void ReplaceAt(int dir, const std::string& leaf,
               std::span<const std::span<const std::uint8_t>> parts,
               const FileHead* head = nullptr) {
    struct stat st;
    const bool existing =
        ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    const mode_t mode = existing ? (st.st_mode & 07777) : DefaultFileMode();
    // A folder that may be written but not listed is still saved into; its leftovers are
    // then not looked for and the new name is not flushed.
    const ino_t folder = FolderInode(dir);
    const Fd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() >= 0) RemoveStaleTemporaries(listing.get(), folder);

    TempFile tmp = CreateTemporary(dir, folder, true);
    int err = Fill(tmp, head, parts, existing ? &st : nullptr, mode);
    if (err == 0 && !tmp.named) {
        err = NameUnnamed(tmp, dir, folder, existing ? "" : leaf);
        if (err == kNoUnnamedLink) {
            // The unnamed file cannot be given a name here: write a named one instead.
            tmp = CreateTemporary(dir, folder, false);
            err = Fill(tmp, head, parts, existing ? &st : nullptr, mode);
        }
    }
    // A new target may already have its name (linked straight to it); otherwise the
    // temporary name replaces the target in one step.
    if (err == 0 && !tmp.name.empty() && (err = Fault(DiskStage::Rename)) == 0 &&
        ::renameat(dir, tmp.name.c_str(), dir, leaf.c_str()) != 0)
        err = errno;
    if (err != 0) {
        if (!tmp.name.empty()) ::unlinkat(dir, tmp.name.c_str(), 0);
        RaiseOSError(err);
    }
    // Make the new name itself durable; a failure here no longer risks the contents.
    if (listing.get() >= 0) ::fsync(listing.get());
}

}  // namespace

TFileLock::TFileLock(const std::string& name, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Never opened unless it is a regular file: opening a device may act on it.
        struct stat st, now;
        if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        // Open for writing where it may be: a network file system makes flock a lock of
        // the whole file that it grants only to a descriptor open for writing.
        int fd = -1;
        for (int mode : {O_RDWR, O_RDONLY, O_WRONLY})
            if ((fd = ::open(name.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) >= 0 ||
                (errno != EACCES && errno != EROFS))
                break;
        if (fd < 0) return;
        Fd file(fd);
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
        for (int err; (err = TryLock(fd)) != 0;) {
            if (err != EWOULDBLOCK) return;  // no locks on this file system
            if (std::chrono::steady_clock::now() >= deadline) {
                char waited[32];
                std::snprintf(waited, sizeof waited, "%g s",
                              std::chrono::duration<double>(wait).count());
                throw EFileLocked("another program is saving this file (it stayed locked for " +
                                  std::string(waited) + ")");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The holder may have put a new file in its place meanwhile: that one is the file.
        if (::stat(name.c_str(), &now) != 0) return;  // gone: the command will say so
        if (now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            fd_ = file.release();
            return;
        }
    }
}

TFileLock::TFileLock(TFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TFileLock& TFileLock::operator=(TFileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

TFileLock::~TFileLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool IsTemporaryName(const std::string& folder, const std::string& name) {
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsTempName(name, st.st_ino);
}

std::string TemporaryNameIn(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) RaiseOSError(errno);
    return RandomTempName(st.st_ino);
}

void SetDiskFaultHook(std::function<int(DiskStage)> hook) {
    gFaultHook = std::move(hook);
}

TFileReader::TFileReader(const std::string& name) {
    if (int e = Fault(DiskStage::Open)) RaiseOSError(e);
    // Non-blocking so that a FIFO or device name can never hang the open.
    Fd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        const int err = errno;
        if (err == EACCES)
            RaiseInOutError(IOERR_ACCESS_DENIED, ::access(name.c_str(), F_OK) == 0
                                                     ? "no permission to read it"
                                                     : "a folder on its path may not be entered");
        RaiseOSError(err);
    }
    struct stat st;
    if (::fstat(file.get(), &st) != 0) RaiseOSError(errno);
    // Only a regular file is read: a folder, a FIFO or a device has no contents to load.
    if (!S_ISREG(st.st_mode)) RaiseInOutError(IOERR_ACCESS_DENIED, NotAFile(st.st_mode));
    if (st.st_size > INT32_MAX)
        throw ETooLarge("File too large (" + std::to_string(st.st_size) + " bytes; at most " +
                        std::to_string(INT32_MAX) + " bytes can be read)");
    size_ = static_cast<std::uint64_t>(st.st_size);
    stamp_ = StampFromStat(st);
    fd_ = file.release();
}

TFileReader::~TFileReader() {
    if (map_ != nullptr) ::munmap(map_, static_cast<std::size_t>(size_));
    ::close(fd_);
}

std::span<const std::uint8_t> TFileReader::Map() {
    if (size_ == 0) return {};
    if (map_ == nullptr) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) RaiseOSError(errno);
        map_ = p;
    }
    return {static_cast<const std::uint8_t*>(map_), static_cast<std::size_t>(size_)};
}

std::size_t TFileReader::ReadAt(std::uint64_t offset,
                                std::span<const std::span<std::uint8_t>> parts) {
    std::vector<iovec> iov;
    iov.reserve(parts.size());
    std::size_t wanted = 0;
    for (auto part : parts) {
        if (!part.empty()) iov.push_back({part.data(), part.size()});
        wanted += part.size();
    }
    std::size_t got = 0, first = 0;
    while (got < wanted) {
        if (int e = Fault(DiskStage::Read)) RaiseOSError(e);
        int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        ssize_t r = ::preadv(fd_, iov.data() + first, count, static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            RaiseOSError(errno);
        }
        if (r == 0) break;  // the end of the file
        got += static_cast<std::size_t>(r);
        // Step over what was read, possibly ending inside a part.
        auto done = static_cast<std::size_t>(r);
        while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
        if (first < iov.size()) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + done;
            iov[first].iov_len -= done;
        }
    }
    return got;
}

Block ReadFileWhole(const std::string& name) {
    TFileReader file(name);
    Block data;
    data.ResizeUninit(static_cast<std::size_t>(file.Size()));
    const std::span<std::uint8_t> all(data.data(), data.size());
    if (file.ReadAt(0, {&all, 1}) != data.size())
        RaiseInOutError(IOERR_READ_BEYOND_EOF);  // the file shrank meanwhile
    return data;
}

void CheckCanReplace(const std::string& name) {
    if (name.empty()) RaiseInOutError(IOERR_FILE_NOT_FOUND);
    std::string target = ResolveTarget(name);
    std::string folder = FolderOf(target);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT)
            RaiseInOutError(IOERR_FILE_NOT_FOUND, "the folder " + folder + " does not exist");
        RaiseOSError(errno);
    }
    if (!S_ISDIR(st.st_mode)) RaiseInOutError(IOERR_FILE_NOT_FOUND, folder + " is not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        if (errno == EROFS) RaiseOSError(EROFS);
        RaiseInOutError(IOERR_ACCESS_DENIED, "the folder " + folder + " may not be written");
    }
    if (::stat(target.c_str(), &st) == 0)
        RequireReplaceable(st, ::access(target.c_str(), W_OK) == 0 ? 0 : errno);
    else if (errno != ENOENT)
        RaiseOSError(errno);
}

void ReplaceFileContents(const std::string& name,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
    ReplaceFileContents(
        name, std::span<const std::span<const std::uint8_t>>(parts.begin(), parts.size()));
}

namespace {

void Replace(const std::string& name, std::span<const std::span<const std::uint8_t>> parts,
             const FileHead* head) {
    CheckCanReplace(name);
    const std::string target = ResolveTarget(name);
    // O_PATH: a folder that may be written but not listed is fine.
    Fd dir(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) RaiseOSError(errno);
    ReplaceAt(dir.get(), std::filesystem::path(target).filename().string(), parts, head);
}

}  // namespace

void ReplaceFileContents(const std::string& name,
                         std::span<const std::span<const std::uint8_t>> parts) {
    Replace(name, parts, nullptr);
}

void ReplaceFileContents(const std::string& name, const TFileReader& head, std::uint64_t headBytes,
                         std::span<const std::span<const std::uint8_t>> parts) {
    const FileHead h{head.fd_, headBytes};
    Replace(name, parts, &h);
}

std::string NodeKindText(NodeKind kind) {
    switch (kind) {
        case NodeKind::Missing:
            return "nothing";
        case NodeKind::Regular:
            return "a file";
        case NodeKind::Folder:
            return "a folder";
        case NodeKind::Link:
            return "a symbolic link";
        case NodeKind::Fifo:
            return "a FIFO";
        case NodeKind::CharDevice:
            return "a character device";
        case NodeKind::BlockDevice:
            return "a block device";
        case NodeKind::Socket:
            return "a socket";
    }
    return "something else";
}

InTheWay FirstInTheWay(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::filesystem::path whole(name);
        std::filesystem::path prefix;
        for (auto part = whole.begin(); part != whole.end(); ++part) {
            prefix /= *part;
            struct stat st;
            const std::string path = (std::filesystem::path(folder) / prefix).string();
            if (::lstat(path.c_str(), &st) != 0) break;  // missing: nothing below it either
            const NodeKind kind = KindOf(st.st_mode);
            const bool last = std::next(part) == whole.end();
            if (kind != (last ? NodeKind::Regular : NodeKind::Folder))
                return {prefix.string(), kind};
        }
    }
    return {};
}

void ReplaceFileInside(const std::string& folder, const std::string& name,
                       std::span<const std::span<const std::uint8_t>> parts) {
    // Each step opens the next folder relative to the last one, without following a link,
    // so that a link put in place meanwhile cannot lead the write out.
    Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) RaiseOSError(errno);
    const std::filesystem::path path(name);
    if (path.empty() || path.has_root_path()) RaiseInOutError(IOERR_FILE_NOT_FOUND);
    std::string last;
    for (const auto& part : path) {
        if (!last.empty()) {
            if (::mkdirat(dir.get(), last.c_str(), 0777) != 0 && errno != EEXIST)
                RaiseOSError(errno);
            Fd next(
                ::openat(dir.get(), last.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // A link (ELOOP) or a file (ENOTDIR) where a folder should be.
            if (next.get() < 0) {
                if (errno == ELOOP || errno == ENOTDIR)
                    RaiseInOutError(IOERR_ACCESS_DENIED,
                                    last + (errno == ELOOP ? " is a symbolic link, not a folder"
                                                           : " is not a folder"));
                RaiseOSError(errno);
            }
            dir = std::move(next);
        }
        last = part.string();
        if (last == "..") RaiseInOutError(IOERR_ACCESS_DENIED, "the path leaves the folder");
    }
    struct stat st;
    if (::fstatat(dir.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        RequireReplaceable(st,
                           ::faccessat(dir.get(), last.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno);
    else if (errno != ENOENT)
        RaiseOSError(errno);
    ReplaceAt(dir.get(), last, parts);
}
