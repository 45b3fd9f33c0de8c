#include "platform/diskio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/exceptions.h"

namespace {

std::function<int(DiskStage)> gFaultHook;

// Temporary files of a replace are named this plus six random characters.
constexpr const char* kTempPrefix = ".quenvar-";

// Returns the injected errno for a stage, or 0.
int Fault(DiskStage stage) {
    return gFaultHook ? gFaultHook(stage) : 0;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the close's own error.
    int Close() {
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }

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

// A new file in the folder dir for the contents, with a short hidden name of its own, so
// that the rename stays within one file system and the name fits the file-name limit
// however long the target's name is.
int CreateTemporary(int dir, std::string& name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = kTempPrefix;
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        int fd =
            ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Replaces the file `name` of the folder dir (opened) with the parts: a temporary file
// beside it, flushed, then renamed over it. The rename replaces whatever has the name,
// never the file a link there points to. The caller has checked the target.
void ReplaceAt(int dir, const std::string& name,
               std::span<const std::span<const std::uint8_t>> parts) {
    struct stat st;
    const bool existing =
        ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    mode_t mode = existing ? (st.st_mode & 07777) : DefaultFileMode();

    std::string tmp;
    if (int e = Fault(DiskStage::Create)) RaiseOSError(e);
    Fd fd(CreateTemporary(dir, tmp));
    if (fd.get() < 0) RaiseOSError(errno);

    int err = Fault(DiskStage::Write);
    if (err == 0 && !WriteAll(fd.get(), parts)) err = errno;
    // The old file's owner and group go to the new one where the process may set them
    // (the superuser always; an owner may still give it one of its own groups); where it
    // may not, the new file stays the process's, as any file it creates. Before the mode:
    // a change of owner clears the set-user-ID and set-group-ID bits.
    if (err == 0 && existing && ::fchown(fd.get(), st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd.get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Neither may be set: not a failure of the save.
    }
    if (err == 0 && ::fchmod(fd.get(), mode) != 0) err = errno;
    if (err == 0 && (err = Fault(DiskStage::Sync)) == 0 && ::fsync(fd.get()) != 0) err = errno;
    int closeErr = fd.Close();
    if (err == 0) err = closeErr;
    if (err == 0 && (err = Fault(DiskStage::Rename)) == 0 &&
        ::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlinkat(dir, tmp.c_str(), 0);
        RaiseOSError(err);
    }
    // Make the rename itself durable; a failure here no longer risks the contents.
    Fd sync(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (sync.get() >= 0) ::fsync(sync.get());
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
}

TFileReader::~TFileReader() {
    ::close(fd_);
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

void ReplaceFileContents(const std::string& name,
                         std::span<const std::span<const std::uint8_t>> parts) {
    CheckCanReplace(name);
    const std::string target = ResolveTarget(name);
    // O_PATH: a folder that may be written but not listed is fine.
    Fd dir(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) RaiseOSError(errno);
    ReplaceAt(dir.get(), std::filesystem::path(target).filename().string(), parts);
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
