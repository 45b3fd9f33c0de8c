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
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace {

std::function<int(DiskStage)> gFaultHook;

// Temporary files of a replace are named this plus six random letters and digits.
constexpr std::string_view kTempPrefix = ".quenvar-";
constexpr std::size_t kTempRandom = 6;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

std::string RandomTempName() {
    static thread_local std::mt19937_64 rng = [] {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd()};
        return std::mt19937_64(seed);
    }();
    std::string name(kTempPrefix);
    for (std::size_t i = 0; i < kTempRandom; ++i)
        name += kTempAlphabet[rng() % kTempAlphabet.size()];
    return name;
}

bool IsTempName(std::string_view name) {
    return name.size() == kTempPrefix.size() + kTempRandom && name.starts_with(kTempPrefix) &&
           name.find_first_not_of(kTempAlphabet, kTempPrefix.size()) == std::string_view::npos;
}

// Every temporary file of a replace is locked (flock) by the save that made it from before
// it has a name until it has replaced the target, and the lock goes with the process. So
// a temporary file that can be locked is one that a save cut short (killed, or a power cut)
// left: it is removed. Only regular files of this user with one name are looked at.
void RemoveIfStale(int dir, const std::string& name) {
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES)  // a temporary file takes the mode of its target
        fd = ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    Fd file(fd);
    struct stat st, now;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;
    // Still the same file under that name (no other cleaner removed it and a save used it
    // again in between): the names are random, this only closes the gap.
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino)
        ::unlinkat(dir, name.c_str(), 0);
}

void RemoveStaleTemporaries(int dir) {
    int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return;
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        ::close(copy);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing))
        if (IsTempName(entry->d_name)) found.emplace_back(entry->d_name);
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

TempFile CreateTemporary(int dir, bool unnamed) {
    if (unnamed) {
        int err = Fault(DiskStage::Create);
        if (err == 0) err = Fault(DiskStage::Unnamed);
        Fd fd(err != 0 ? -1 : ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (err == 0 && fd.get() < 0) err = errno;
        if (err == 0) {
            ::flock(fd.get(), LOCK_EX | LOCK_NB);  // nobody else can reach it yet
            return {std::move(fd), {}, false};
        }
        if (!RefusesUnnamed(err)) RaiseOSError(err);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (int err = Fault(DiskStage::Create)) RaiseOSError(err);
        std::string name = RandomTempName();
        Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            RaiseOSError(errno);
        }
        // Locked before anything is written. Another save may have taken it for a leftover
        // between its creation and the lock and removed it: then another name is tried.
        struct stat st;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &st) == 0 &&
            st.st_nlink > 0)
            return {std::move(fd), std::move(name), true};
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
int NameUnnamed(TempFile& tmp, int dir, const std::string& leaf) {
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
        std::string name = RandomTempName();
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
    const Fd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() >= 0) RemoveStaleTemporaries(listing.get());

    TempFile tmp = CreateTemporary(dir, true);
    int err = Fill(tmp, head, parts, existing ? &st : nullptr, mode);
    if (err == 0 && !tmp.named) {
        err = NameUnnamed(tmp, dir, existing ? "" : leaf);
        if (err == kNoUnnamedLink) {
            // The unnamed file cannot be given a name here: write a named one instead.
            tmp = CreateTemporary(dir, false);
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

void SetDiskFaultHook(std::function<int(DiskStage)> hook) {
    gFaultHook = std::move(hook);
}

TFileReader::TFileReader(const std::string& name) {
    if (int e = Fault(DiskStage::Open)) RaiseOSError(e);
    // Non-blocking so that a FIFO or device name can never hang the open.
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) RaiseOSError(errno);
    struct stat st;
    int err = ::fstat(fd_, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode)) err = EACCES;
    if (err != 0 || st.st_size > INT32_MAX) {
        ::close(fd_);
        if (err != 0) RaiseOSError(err);
        throw EOutOfMemory();
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    stamp_ = StampFromStat(st);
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
    if (::stat(folder.c_str(), &st) != 0) RaiseOSError(errno);
    if (!S_ISDIR(st.st_mode)) RaiseInOutError(IOERR_FILE_NOT_FOUND);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) RaiseInOutError(IOERR_ACCESS_DENIED);
    if (::stat(target.c_str(), &st) == 0) {
        // Only a regular file is replaced: a folder, a device, a FIFO or a socket (or a link
        // to one) would otherwise be swapped for a regular file.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            RaiseInOutError(IOERR_ACCESS_DENIED);
    } else if (errno != ENOENT) {
        RaiseOSError(errno);
    }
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

std::string FirstLinkInside(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::filesystem::path prefix;
        for (const auto& part : std::filesystem::path(name)) {
            prefix /= part;
            struct stat st;
            const std::string path = (std::filesystem::path(folder) / prefix).string();
            if (::lstat(path.c_str(), &st) != 0) break;  // missing: nothing below it either
            if (S_ISLNK(st.st_mode)) return prefix.string();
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
            if (next.get() < 0) RaiseOSError(errno == ELOOP || errno == ENOTDIR ? EACCES : errno);
            dir = std::move(next);
        }
        last = part.string();
        if (last == "..") RaiseInOutError(IOERR_ACCESS_DENIED);
    }
    struct stat st;
    if (::fstatat(dir.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a regular file is replaced, never a link, a folder or a device.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
            ::faccessat(dir.get(), last.c_str(), W_OK, AT_EACCESS) != 0)
            RaiseInOutError(IOERR_ACCESS_DENIED);
    } else if (errno != ENOENT) {
        RaiseOSError(errno);
    }
    ReplaceAt(dir.get(), last, parts);
}
