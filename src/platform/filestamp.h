// What tells one state of a file on disk from another without reading it: its device and
// inode, size and modification time. A program that read or wrote a file keeps its stamp
// to notice later that something else has replaced or changed it since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

struct FileStamp {
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::int64_t ModifiedSeconds = 0, ModifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a file from what stat or fstat gave.
FileStamp StampFromStat(const struct stat& st);

// The stamp of the file the name leads to (through symbolic links); nothing when the name
// leads to no file or cannot be looked at.
std::optional<FileStamp> StampOf(const std::string& name);
