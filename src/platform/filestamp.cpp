/*
 * Turns stat data into a FileStamp; StampOf runs stat on a name through symbolic links and gives
 * nothing on any failure, not only a missing file.
 */
#include "platform/filestamp.h"

#include <sys/stat.h>

FileStamp StampFromStat(const struct stat& st) {
    FileStamp s;
    s.Device = static_cast<std::uint64_t>(st.st_dev);
    s.Inode = static_cast<std::uint64_t>(st.st_ino);
    s.Size = static_cast<std::uint64_t>(st.st_size);
    s.ModifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    s.ModifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return s;
}

std::optional<FileStamp> StampOf(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return std::nullopt;
    return StampFromStat(st);
}
