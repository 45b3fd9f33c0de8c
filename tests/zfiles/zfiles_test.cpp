// The memory file: loading raw and wrapped files, reads, writes and seeks on the buffer,
// flushing raw and wrapped, closing without flush, and the safety of the flush on disk
// (nothing destroyed before the new contents are complete, permissions kept, no temporary
// file left behind). Also compression and decompression of memory blocks.
#include "zfiles/zfiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/le.h"
#include "fixtures/fixtures.h"
#include "platform/diskio.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t n, std::uint32_t seed = 1) {
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Inflated with zlib itself, independent of ZDecompressBuffer, into room for expected + 1
// bytes, so that a longer result cannot pass for the expected one.
Bytes Inflate(const Bytes& stream, std::size_t expected) {
    Bytes out(expected + 1);
    uLongf len = out.size();
    if (uncompress(out.data(), &len, stream.data(), stream.size()) != Z_OK) throw 1;
    out.resize(len);
    return out;
}

Bytes Container(const Bytes& stream, std::uint32_t compressedSize, std::uint32_t uncompressedSize) {
    Bytes b = Text("ZLIB");
    b.resize(12);
    PutU32(b.data() + 4, compressedSize);
    PutU32(b.data() + 8, uncompressedSize);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

Bytes Contents(const TZfile& f) {
    return Bytes(f.Buffer.data(), f.Buffer.data() + f.Size);
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Expects EInOutError with the given text from the call.
template <class F>
void ExpectInOutError(F&& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no EInOutError, expected \"" << text << "\"";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// ---------------------------------------------------------------------------------------
// Loading: the "ZLIB" container is recognised only in a file longer than 12 bytes.

TEST(ZReset, TwelveBytesStartingWithZlibLoadRaw) {
    fx::TempDir dir;
    Bytes twelve = Text("ZLIB");
    twelve.resize(12, 0x07);
    fx::WriteFile(dir / "f", twelve);
    TZfile f;
    ZAssign(f, dir / "f");
    ZReset(f, 1);
    EXPECT_FALSE(f.Wrapped);
    EXPECT_EQ(ZFileSize(f), 12);
    EXPECT_EQ(f.Capacity, 12);
    EXPECT_EQ(Contents(f), twelve);
    ZClose(f, false);
}

TEST(ZReset, ThirteenBytesStartingWithZlibAreAContainer) {
    fx::TempDir dir;
    // A one-byte "stream": taken as a container, so the stream is decompressed and fails.
    fx::WriteFile(dir / "f", Container({0x78}, 1, 100));
    TZfile f;
    ZAssign(f, dir / "f");
    EXPECT_THROW(ZReset(f, 1), EDecompressionError);
    // The same length without the signature is raw.
    Bytes raw = Container({0x78}, 1, 100);
    raw[3] = 'X';
    fx::WriteFile(dir / "g", raw);
    ZAssign(f, dir / "g");
    ZReset(f, 1);
    EXPECT_FALSE(f.Wrapped);
    EXPECT_EQ(Contents(f), raw);
    ZClose(f, false);
}

TEST(ZReset, ContainerLoadsUnwrappedWhateverFollowsTheStream) {
    fx::TempDir dir;
    Bytes data = Pattern(5000);
    Bytes file = fx::ZlibContainer(data);
    file.insert(file.end(), {1, 2, 3});  // ignored
    fx::WriteFile(dir / "f", file);
    // UncompressedSize is only a guess: a wrong one changes nothing.
    for (std::uint32_t guess : {0u, 1u, 5000u, 70000u, 0xFFFFFFFFu}) {
        PutU32(file.data() + 8, guess);
        fx::WriteFile(dir / "f", file);
        TZfile f;
        ZAssign(f, dir / "f");
        ZReset(f, 1);
        EXPECT_TRUE(f.Wrapped) << guess;
        EXPECT_EQ(Contents(f), data) << guess;
        EXPECT_EQ(f.Capacity, f.Size) << guess;
        ZClose(f, false);
    }
}

TEST(ZReset, ContainerWithStreamShorterThanCompressedSize) {
    fx::TempDir dir;
    Bytes s = fx::Deflate(Pattern(300));
    fx::WriteFile(dir / "f", Container(s, static_cast<std::uint32_t>(s.size() + 1), 300));
    TZfile f;
    ZAssign(f, dir / "f");
    ExpectInOutError([&] { ZReset(f, 1); },
                     "Read beyond end of file (the \"ZLIB\" container's stream is " +
                         std::to_string(s.size() + 1) + " bytes long, and " +
                         std::to_string(s.size()) + " follow its header)");
}

TEST(ZReset, DamagedContainerStream) {
    fx::TempDir dir;
    Bytes s = fx::Deflate(Pattern(300));
    s[s.size() / 2] ^= 0xFF;
    fx::WriteFile(dir / "f", Container(s, static_cast<std::uint32_t>(s.size()), 300));
    TZfile f;
    ZAssign(f, dir / "f");
    try {
        ZReset(f, 1);
        ADD_FAILURE() << "a damaged stream was read";
    } catch (const EDecompressionError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "error (the \"ZLIB\" container holds a damaged zlib stream: ", 0),
                  0u)
            << e.what();
    }
}

TEST(ZReset, MissingFile) {
    fx::TempDir dir;
    TZfile f;
    ZAssign(f, dir / "none");
    ExpectInOutError([&] { ZReset(f, 1); }, "File not found");
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(ZReset, ReadOnlyFileOpensForReadingAndKeepsItsPermissions) {
    fx::TempDir dir;
    Bytes data = Pattern(100);
    fx::WriteFile(dir / "f", data);
    ::chmod((dir / "f").c_str(), 0444);
    TZfile f;
    ZAssign(f, dir / "f");
    ZReset(f, 1);
    EXPECT_EQ(Contents(f), data);
    ZClose(f, false);
    EXPECT_EQ(Mode(dir / "f"), 0444u);
    EXPECT_EQ(fx::ReadFile(dir / "f"), data);

    // Writing it back is refused and leaves it alone.
    ZReset(f, 1);
    ZBlockWrite(f, "xyz", 3);
    ExpectInOutError([&] { ZClose(f, true); }, "File access denied (the file is read-only)");
    EXPECT_EQ(Mode(dir / "f"), 0444u);
    EXPECT_EQ(fx::ReadFile(dir / "f"), data);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"f"});
}

// A directory or a FIFO is no file to load; the open must neither succeed nor block.
TEST(ZReset, DirectoryAndFifoFailWithoutHanging) {
    fx::TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"sub", "File access denied (it is a folder, not a file)"},
        {"fifo", "File access denied (it is a FIFO, not a regular file)"},
    };
    for (const auto& [name, said] : cases) {
        std::string path = dir / name;
        auto result = std::async(std::launch::async, [path] {
            TZfile f;
            ZAssign(f, path);
            try {
                ZReset(f, 1);
            } catch (const EInOutError& e) {
                return std::string(e.what());
            }
            return std::string("opened");
        });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Release a reader blocked on the FIFO so that the test can end.
            int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << name << ": ZReset blocked";
            result.wait();
            continue;
        }
        EXPECT_EQ(result.get(), said) << name;
    }
}

// TZReader reads a raw file in place and a container's contents from memory, the same way:
// parts in order, a count cut at the end of the contents, an error where a read must be
// whole.
TEST(TZReader, ReadsPartsOfRawAndWrappedFilesAlike) {
    fx::TempDir dir;
    const Bytes data = Pattern(5000, 9);
    fx::WriteFile(dir / "raw", data);
    fx::WriteFile(dir / "wrapped", fx::ZlibContainer(data));
    for (const char* name : {"raw", "wrapped"}) {
        SCOPED_TRACE(name);
        TZReader r(dir / name);
        EXPECT_EQ(r.Size(), data.size());
        Bytes a(10, 0xEE), b(20, 0xEE);
        const std::span<std::uint8_t> parts[] = {a, b};
        EXPECT_EQ(r.ReadSome(100, parts), 30u);
        EXPECT_EQ(a, Bytes(data.begin() + 100, data.begin() + 110));
        EXPECT_EQ(b, Bytes(data.begin() + 110, data.begin() + 130));
        // Across the end: the first part whole, the second cut, its rest untouched.
        std::fill(b.begin(), b.end(), 0xEE);
        EXPECT_EQ(r.ReadSome(data.size() - 15, parts), 15u);
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), Bytes(data.end() - 5, data.end()));
        EXPECT_EQ(b[5], 0xEE);
        EXPECT_EQ(r.ReadSome(data.size(), parts), 0u);
        ExpectInOutError([&] { r.Read(data.size() - 15, parts); }, "Read beyond end of file");
        Block all = r.ReadAll();
        EXPECT_EQ(Bytes(all.begin(), all.end()), data);
    }
}

// ---------------------------------------------------------------------------------------
// Reads, writes and seeks on the buffer.

TEST(ZBlock, EmptyFileThenFirstWriteLeavesOneGrowthStepSpare) {
    fx::TempDir dir;
    fx::WriteFile(dir / "f", {});
    TZfile f;
    ZAssign(f, dir / "f");
    ZReset(f, 1);
    EXPECT_EQ(f.Size, 0);
    EXPECT_EQ(f.Capacity, 0);
    EXPECT_EQ(f.Position, 0);
    EXPECT_FALSE(f.Wrapped);
    Bytes data = Pattern(1000);
    ZBlockWrite(f, data.data(), 1000);
    EXPECT_EQ(f.Size, 1000);
    EXPECT_EQ(f.Position, 1000);
    EXPECT_EQ(f.Capacity, 1000 + 262144);
    ZClose(f, true);
    EXPECT_EQ(fx::ReadFile(dir / "f"), data);
}

TEST(ZBlock, RewriteStartsWithOneGrowthStepAndGrowsPastIt) {
    fx::TempDir dir;
    TZfile f;
    ZAssign(f, dir / "new");
    ZRewrite(f, 1);
    EXPECT_EQ(f.Capacity, 262144);
    EXPECT_EQ(f.Size, 0);
    Bytes a = Pattern(262000, 1), b = Pattern(1000, 2);
    ZBlockWrite(f, a.data(), static_cast<std::int32_t>(a.size()));
    EXPECT_EQ(f.Capacity, 262144);  // still fits
    ZBlockWrite(f, b.data(), static_cast<std::int32_t>(b.size()));
    EXPECT_EQ(f.Capacity, 263000 + 262144);
    ZClose(f, true);
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(fx::ReadFile(dir / "new"), all);
}

TEST(ZBlock, ShortReadCopiesWhatIsLeftAndLeavesTheRest) {
    fx::TempDir dir;
    fx::WriteFile(dir / "f", Text("0123456789"));
    TZfile f;
    ZAssign(f, dir / "f");
    ZReset(f, 1);
    ZSeek(f, 6);
    Bytes dest(10, 0xEE);
    ZBlockRead(f, dest.data(), 10);
    EXPECT_EQ(dest, (Bytes{'6', '7', '8', '9', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(ZFilePos(f), ZFileSize(f));
    ZBlockRead(f, dest.data(), 10);  // at the end: nothing
    EXPECT_EQ(dest[0], '6');
    ZClose(f, false);

    // Counts are in elements, and the cut is in bytes.
    ZReset(f, 4);
    Bytes big(16, 0xEE);
    ZBlockRead(f, big.data(), 3);
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 12), Text("0123456789\xEE\xEE"));
    EXPECT_EQ(ZFilePos(f), 10);
    ZClose(f, false);
}

TEST(ZBlock, SeekPastEndStopsAtSizeAndSizeNeverShrinks) {
    fx::TempDir dir;
    fx::WriteFile(dir / "f", Text("abcdefghij"));
    TZfile f;
    ZAssign(f, dir / "f");
    ZReset(f, 1);
    ZSeek(f, 1000);
    EXPECT_EQ(ZFilePos(f), 10);
    ZSeek(f, 10);
    EXPECT_EQ(ZFilePos(f), 10);
    ZSeek(f, 0);
    ZBlockWrite(f, "XY", 2);
    EXPECT_EQ(ZFileSize(f), 10);
    EXPECT_EQ(ZFilePos(f), 2);
    ZSeek(f, 8);
    ZBlockWrite(f, "1234", 4);  // runs past the end: grows by 2
    EXPECT_EQ(ZFileSize(f), 12);
    ZClose(f, true);
    EXPECT_EQ(fx::ReadFile(dir / "f"), Text("XYcdefgh1234"));
}

TEST(ZBlock, ElementSizeZeroMovesNothing) {
    fx::TempDir dir;
    fx::WriteFile(dir / "f", Text("abcdef"));
    TZfile f;
    ZAssign(f, dir / "f");
    ZReset(f, 0);
    ZSeek(f, 2);
    Bytes dest(4, 0xEE);
    ZBlockRead(f, dest.data(), 4);
    EXPECT_EQ(dest, Bytes(4, 0xEE));
    ZBlockWrite(f, "zzzz", 4);
    EXPECT_EQ(ZFilePos(f), 2);
    EXPECT_EQ(ZFileSize(f), 6);
    EXPECT_EQ(Contents(f), Text("abcdef"));
    ZClose(f, false);
}

// ---------------------------------------------------------------------------------------
// Closing: flush raw or wrapped, or leave the disk alone.

TEST(ZClose, RawFlushWritesExactlySizeBytesOverALongerFile) {
    fx::TempDir dir;
    fx::WriteFile(dir / "f", Pattern(5000));
    TZfile f;
    ZAssign(f, dir / "f");
    ZRewrite(f, 1);
    ZBlockWrite(f, "short", 5);
    ZClose(f, true);
    EXPECT_EQ(fx::ReadFile(dir / "f"), Text("short"));
    EXPECT_EQ(f.Size, 0);
    EXPECT_EQ(f.Capacity, 0);
    EXPECT_EQ(f.Position, 0);

    // Opened raw, changed in place: flushed raw.
    ZReset(f, 1);
    ZSeek(f, 1);
    ZBlockWrite(f, "H", 1);
    ZClose(f, true);
    EXPECT_EQ(fx::ReadFile(dir / "f"), Text("sHort"));
}

TEST(ZClose, WrappedFileIsFlushedAsAContainerAgain) {
    fx::TempDir dir;
    Bytes data = Pattern(3000);
    fx::WriteFile(dir / "f", fx::ZlibContainer(data));
    TZfile f;
    ZAssign(f, dir / "f");
    ZReset(f, 1);
    ASSERT_TRUE(f.Wrapped);
    ZSeek(f, 3000);
    ZBlockWrite(f, "tail", 4);
    Bytes expected = data;
    expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
    ZClose(f, true);

    Bytes disk = fx::ReadFile(dir / "f");
    ASSERT_GT(disk.size(), 12u);
    EXPECT_EQ(Bytes(disk.begin(), disk.begin() + 4), Text("ZLIB"));
    EXPECT_EQ(GetU32(disk.data() + 4), disk.size() - 12);
    EXPECT_EQ(GetU32(disk.data() + 8), expected.size());
    EXPECT_EQ(disk[12], 0x78);  // zlib header of a level 9 stream
    EXPECT_EQ(disk[13], 0xDA);
    EXPECT_EQ(Inflate(Bytes(disk.begin() + 12, disk.end()), expected.size()), expected);

    ZReset(f, 1);
    EXPECT_TRUE(f.Wrapped);
    EXPECT_EQ(Contents(f), expected);
    ZClose(f, false);
}

TEST(ZClose, WithoutFlushTheFileStaysAsItWas) {
    fx::TempDir dir;
    Bytes raw = Pattern(700, 1);
    Bytes wrapped = fx::ZlibContainer(Pattern(700, 2));
    fx::WriteFile(dir / "raw", raw);
    fx::WriteFile(dir / "wrapped", wrapped);
    for (auto [name, before] : {std::pair{"raw", raw}, std::pair{"wrapped", wrapped}}) {
        TZfile f;
        ZAssign(f, dir / name);
        ZReset(f, 1);
        ZBlockWrite(f, "changed", 7);
        ZSeek(f, 1000000);
        ZBlockWrite(f, "grown", 5);
        ZClose(f, false);
        EXPECT_EQ(fx::ReadFile(dir / name), before) << name;

        ZRewrite(f, 1);
        ZBlockWrite(f, "new", 3);
        ZClose(f, false);
        EXPECT_EQ(fx::ReadFile(dir / name), before) << name;
    }

    TZfile f;
    ZAssign(f, dir / "created");
    ZRewrite(f, 1);
    ZBlockWrite(f, "abc", 3);
    ZClose(f, false);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"raw", "wrapped"}));
}

TEST(ZClose, FlushKeepsPermissionBits) {
    fx::TempDir dir;
    for (mode_t mode : {0600u, 0640u, 0604u, 0755u}) {
        fx::WriteFile(dir / "f", Pattern(10));
        ::chmod((dir / "f").c_str(), mode);
        for (bool wrapped : {false, true}) {
            TZfile f;
            ZAssign(f, dir / "f");
            ZReset(f, 1);
            f.Wrapped = wrapped;
            ZBlockWrite(f, "x", 1);
            ZClose(f, true);
            EXPECT_EQ(Mode(dir / "f"), mode) << std::oct << mode << " wrapped " << wrapped;
        }
    }
    // A created file gets the usual mode for new files.
    mode_t mask = ::umask(022);
    ::umask(mask);
    TZfile f;
    ZAssign(f, dir / "created");
    ZRewrite(f, 1);
    ZClose(f, true);
    EXPECT_EQ(Mode(dir / "created"), 0666u & ~mask);
}

// A flush through a symbolic link replaces the file it points to and keeps the link.
TEST(ZClose, FlushThroughASymlinkReplacesItsTarget) {
    fx::TempDir dir;
    ::mkdir((dir / "real").c_str(), 0755);
    fx::WriteFile(dir / "real/f", Text("old"));
    ASSERT_EQ(::symlink((dir / "real/f").c_str(), (dir / "link").c_str()), 0);
    TZfile f;
    ZAssign(f, dir / "link");
    ZRewrite(f, 1);
    ZBlockWrite(f, "new", 3);
    ZClose(f, true);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(fx::ReadFile(dir / "real/f"), Text("new"));
}

// The owner and group of the old file go to the new one, the set-ID bits with them.
TEST(ZClose, FlushKeepsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file to another user";
    fx::TempDir dir;
    const uid_t uid = 12345;
    const gid_t gid = 23456;
    for (bool wrapped : {false, true}) {
        fx::WriteFile(dir / "f", wrapped ? fx::ZlibContainer(Pattern(10)) : Pattern(10));
        ASSERT_EQ(::chown((dir / "f").c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod((dir / "f").c_str(), 06750), 0);
        TZfile f;
        ZAssign(f, dir / "f");
        ZReset(f, 1);
        ZBlockWrite(f, "x", 1);
        ZClose(f, true);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uid) << "wrapped " << wrapped;
        EXPECT_EQ(st.st_gid, gid) << "wrapped " << wrapped;
        EXPECT_EQ(st.st_mode & 07777, 06750u) << "wrapped " << wrapped;
    }
    // A new file is the process's own.
    TZfile f;
    ZAssign(f, dir / "created");
    ZRewrite(f, 1);
    ZClose(f, true);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "created").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// The temporary file of a flush must fit the file-name limit whatever the target's name.
TEST(ZClose, FlushToALongestPossibleName) {
    fx::TempDir dir;
    const std::string name(255, 'n');
    for (bool existing : {false, true}) {
        TZfile f;
        ZAssign(f, dir / name);
        ZRewrite(f, 1);
        ZBlockWrite(f, existing ? "again" : "first", 5);
        ZClose(f, true);
        EXPECT_EQ(fx::ReadFile(dir / name), Text(existing ? "again" : "first"));
        EXPECT_EQ(dir.Entries(), std::set<std::string>{name});
    }
}

// ---------------------------------------------------------------------------------------
// ZRewrite checks at once what would make the flush fail, and writes nothing.

TEST(ZRewrite, RefusesReadOnlyTargetAndMissingFolder) {
    fx::TempDir dir;
    fx::WriteFile(dir / "ro", Text("keep"));
    ::chmod((dir / "ro").c_str(), 0444);
    TZfile f;
    ZAssign(f, dir / "ro");
    ExpectInOutError([&] { ZRewrite(f, 1); }, "File access denied (the file is read-only)");
    EXPECT_EQ(fx::ReadFile(dir / "ro"), Text("keep"));
    EXPECT_EQ(Mode(dir / "ro"), 0444u);

    ZAssign(f, dir / "missing/f");
    ExpectInOutError([&] { ZRewrite(f, 1); },
                     "File not found (the folder " + dir / "missing" + " does not exist)");

    ::mkdir((dir / "d").c_str(), 0755);
    ZAssign(f, dir / "d");
    ExpectInOutError([&] { ZRewrite(f, 1); }, "File access denied (it is a folder, not a file)");

    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"ro", "d"}));
    EXPECT_TRUE(fs::is_empty(dir / "d"));
}

// Only a regular file (or a link to one) is replaced: a FIFO, a socket, a device or a
// folder behind the name is refused, at ZRewrite and again at the flush, and stays what it
// was.
TEST(ZRewrite, RefusesTargetsThatAreNoRegularFile) {
    using Make = bool (*)(const std::string&);
    const std::pair<const char*, Make> cases[] = {
        {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }},
        {"socket",
         [](const std::string& p) {
             int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             if (fd < 0 || p.size() >= sizeof addr.sun_path) return false;
             std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
             bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
             ::close(fd);
             return made;
         }},
        // Device nodes of the folder's own, never a system one: a save that wrongly went
        // through would replace only them.
        {"device",
         [](const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         }},
        {"link to a device",
         [](const std::string& p) {
             return ::mknod((p + ".dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                    ::symlink((p + ".dev").c_str(), p.c_str()) == 0;
         }},
        {"link to a folder",
         [](const std::string& p) {
             return ::mkdir((p + ".d").c_str(), 0755) == 0 &&
                    ::symlink((p + ".d").c_str(), p.c_str()) == 0;
         }},
    };
    // What the message says each is (a link: what it leads to).
    const std::map<std::string, std::string> said = {
        {"fifo", "a FIFO"},
        {"socket", "a socket"},
        {"device", "a character device"},
        {"link to a device", "a character device"},
        {"link to a folder", "a folder"},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        fx::TempDir dir;
        const std::string path = dir / "target";
        if (std::string(name).find("device") != std::string::npos && ::geteuid() != 0)
            continue;  // only the superuser may make device nodes
        ASSERT_TRUE(make(path));
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        const std::set<std::string> entries = dir.Entries();

        TZfile f;
        ZAssign(f, path);
        const std::string refused =
            "File access denied (it is " + said.at(name) +
            (said.at(name) == "a folder" ? ", not a file)" : ", not a regular file)");
        ExpectInOutError([&] { ZRewrite(f, 1); }, refused);

        // A regular file when the save began, the node by the time of the flush.
        fs::rename(path, dir / "node");
        fx::WriteFile(path, Text("old"));
        ZRewrite(f, 1);
        ZBlockWrite(f, "new", 3);
        fs::remove(path);
        fs::rename(dir / "node", path);
        ExpectInOutError([&] { ZClose(f, true); }, refused);

        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(dir.Entries(), entries);
    }
}

TEST(ZRewrite, RefusesAFolderThatMayNotBeWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind the superuser";
    fx::TempDir dir;
    ::mkdir((dir / "ro").c_str(), 0755);
    fx::WriteFile(dir / "ro/f", Text("keep"));
    ::chmod((dir / "ro").c_str(), 0555);
    TZfile f;
    ZAssign(f, dir / "ro/f");
    ExpectInOutError([&] { ZRewrite(f, 1); }, "File access denied");
    ZAssign(f, dir / "ro/new");
    ExpectInOutError([&] { ZRewrite(f, 1); }, "File access denied");
    EXPECT_EQ(fx::ReadFile(dir / "ro/f"), Text("keep"));
}

// The hook that makes a save write a named temporary file, as on a file system without
// unnamed files, and fails the given stage besides (err 0: none).
std::function<int(DiskStage)> Faults(bool named, DiskStage stage, int err) {
    return [=](DiskStage s) {
        if (s == stage && err != 0) return err;
        return named && s == DiskStage::Unnamed ? EOPNOTSUPP : 0;
    };
}

// A flush that fails at any stage leaves the old file byte for byte and no temporary
// file, for an existing target and for a new one, raw and wrapped, whether the new
// contents are written to an unnamed file or a named one.
TEST(ZClose, FailedFlushLeavesTheOldFileIntact) {
    struct Case {
        DiskStage stage;
        int err;
        const char* text;
    };
    const Case cases[] = {
        {DiskStage::Create, ENOSPC, "Disk full"},
        {DiskStage::Create, EACCES, "File access denied"},
        {DiskStage::Write, ENOSPC, "Disk full"},
        {DiskStage::Sync, EDQUOT, "Disk full (the disk quota is used up)"},
        {DiskStage::Link, ENOSPC, "Disk full"},  // only an unnamed file is linked
        {DiskStage::Rename, EACCES, "File access denied"},
        {DiskStage::Rename, EXDEV, "I/O error 18 (Invalid cross-device link)"},
    };
    Bytes raw = Pattern(2000, 1);
    Bytes wrapped = fx::ZlibContainer(Pattern(2000, 2));
    for (const Case& c : cases) {
        for (bool named : {false, true}) {
            if (named && c.stage == DiskStage::Link) continue;
            for (bool existingWrapped : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "stage " << static_cast<int>(c.stage) << " err " << c.err
                             << (named ? " named" : " unnamed") << " wrapped " << existingWrapped);
                fx::TempDir dir;
                Bytes before = existingWrapped ? wrapped : raw;
                fx::WriteFile(dir / "f", before);
                ::chmod((dir / "f").c_str(), 0640);

                TZfile f;
                ZAssign(f, dir / "f");
                ZReset(f, 1);
                ZBlockWrite(f, "changed", 7);
                SetDiskFaultHook(Faults(named, c.stage, c.err));
                ExpectInOutError([&] { ZClose(f, true); }, c.text);
                TZfile g;
                ZAssign(g, dir / "g");
                ZRewrite(g, 1);
                ZBlockWrite(g, "new file", 8);
                ExpectInOutError([&] { ZClose(g, true); }, c.text);
                SetDiskFaultHook({});

                EXPECT_EQ(fx::ReadFile(dir / "f"), before);
                EXPECT_EQ(Mode(dir / "f"), 0640u);
                EXPECT_EQ(dir.Entries(), std::set<std::string>{"f"});
            }
        }
    }
}

// While the new contents are written they have no name in the folder (a save cut short
// cannot leave them); where the file system makes no unnamed files, or the unnamed file
// cannot be named (no /proc), a named temporary file takes their place. Each way the
// result is the same file with the old file's mode.
TEST(ZClose, NewContentsHaveNoNameUntilTheyReplaceTheTarget) {
    struct Way {
        const char* what;
        std::function<int(DiskStage)> faults;
        bool namedWhileWritten;
    };
    const Way ways[] = {
        {"unnamed", Faults(false, DiskStage::Open, 0), false},
        {"no unnamed files here", Faults(true, DiskStage::Open, 0), true},
        {"unnamed file that cannot be named", Faults(false, DiskStage::Link, ENOENT), true},
    };
    for (const Way& way : ways) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(way.what) + (existing ? ", existing target" : ", new target"));
            fx::TempDir dir;
            if (existing) {
                fx::WriteFile(dir / "f", Pattern(100, 3));
                ::chmod((dir / "f").c_str(), 0604);
            }
            std::vector<std::set<std::string>> seen;  // the folder when each write is flushed
            SetDiskFaultHook([&](DiskStage s) {
                if (s == DiskStage::Sync) seen.push_back(dir.Entries());
                return way.faults(s);
            });
            ReplaceFileContents(dir / "f", {std::span<const std::uint8_t>(Pattern(5000, 4))});
            SetDiskFaultHook({});

            EXPECT_EQ(fx::ReadFile(dir / "f"), Pattern(5000, 4));
            if (existing) {
                EXPECT_EQ(Mode(dir / "f"), 0604u);
            }
            EXPECT_EQ(dir.Entries(), std::set<std::string>{"f"});
            ASSERT_FALSE(seen.empty());
            const std::set<std::string>& last = seen.back();
            std::size_t temporaries = 0;
            for (const std::string& e : last) temporaries += e.rfind(".quenvar-", 0) == 0;
            EXPECT_EQ(temporaries, way.namedWhileWritten ? 1u : 0u);
            EXPECT_EQ(last.size(), temporaries + (existing ? 1u : 0u));
        }
    }
}

// A save removes the temporary files that saves cut short left in its folder: regular
// files of this user, named as the saves into this folder name them, that no running save
// holds. Everything else stays: a user's files that only look alike (".quenvar-" and six
// letters or digits, as temporary names once were), a temporary name of another folder,
// and temporary files held by a running save, with a second name, or not regular files.
TEST(ZClose, RemovesTheTemporaryFilesOfSavesCutShortAndNothingElse) {
    fx::TempDir dir, other;
    const std::string stale[] = {TemporaryNameIn(dir.Path()), TemporaryNameIn(dir.Path())};
    const std::string held = TemporaryNameIn(dir.Path()), folder = TemporaryNameIn(dir.Path()),
                      link = TemporaryNameIn(dir.Path()), twice = TemporaryNameIn(dir.Path()),
                      otherUser = TemporaryNameIn(dir.Path()),
                      elsewhere = TemporaryNameIn(other.Path());
    fx::WriteFile(dir / "f", Pattern(100, 5));
    std::string wrongCheck = held;
    wrongCheck.back() = wrongCheck.back() == '0' ? '1' : '0';
    for (const std::string& name : stale) fx::WriteFile(dir / name, Pattern(300, 6));
    std::vector<std::string> kept = {".quenvar-backup",
                                     ".quenvar-level1",
                                     ".quenvar-AbC123",
                                     ".quenvar-x",
                                     "quenvar-abcdef",
                                     wrongCheck,
                                     elsewhere,
                                     held,
                                     twice};
    for (const std::string& name : kept) fx::WriteFile(dir / name, Pattern(30, 7));
    if (::geteuid() == 0) {  // only the superuser can make a file of another user
        kept.push_back(otherUser);
        fx::WriteFile(dir / kept.back(), Pattern(30, 7));
        ASSERT_EQ(::chown((dir / kept.back()).c_str(), 65534, 65534), 0);
    }
    // Held by a save that still runs (its lock), a folder, a link, a file with a second name.
    const int holder = ::open((dir / held).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    fs::create_directory(dir / folder);
    fs::create_symlink(".quenvar-x", dir / link);
    fs::create_hard_link(dir / twice, dir / "second-name");
    kept.insert(kept.end(), {folder, link});

    ReplaceFileContents(dir / "f", {std::span<const std::uint8_t>(Pattern(200, 8))});
    ::close(holder);

    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"f", "second-name"});
    EXPECT_EQ(dir.Entries(), expected);
    EXPECT_EQ(fx::ReadFile(dir / "f"), Pattern(200, 8));
    EXPECT_EQ(fx::ReadFile(dir / ".quenvar-backup"), Pattern(30, 7));
}

// Where the file system makes no unnamed files and refuses locks (a network file system
// without a lock manager), a save still replaces the file and leaves nothing of its own
// behind, the file existing or new; since it cannot tell a running save's temporary file
// from a left one there, it removes none.
TEST(ZClose, SavesWhereLocksAreRefused) {
    for (bool unnamed : {true, false}) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(testing::Message() << (unnamed ? "unnamed" : "named") << " temporary, "
                                            << (existing ? "existing" : "new") << " target");
            fx::TempDir dir;
            if (existing) fx::WriteFile(dir / "f", Pattern(100, 3));
            const std::string left = TemporaryNameIn(dir.Path());
            fx::WriteFile(dir / left, Pattern(30, 4));
            int locks = 0;
            SetDiskFaultHook([&](DiskStage s) {
                if (s == DiskStage::Lock) return ++locks, ENOLCK;
                return !unnamed && s == DiskStage::Unnamed ? EOPNOTSUPP : 0;
            });
            EXPECT_NO_THROW(
                ReplaceFileContents(dir / "f", {std::span<const std::uint8_t>(Pattern(5000, 4))}));
            SetDiskFaultHook({});
            EXPECT_GT(locks, 0);
            EXPECT_EQ(fx::ReadFile(dir / "f"), Pattern(5000, 4));
            EXPECT_EQ(dir.Entries(), (std::set<std::string>{"f", left}));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Compression of memory blocks.

TEST(ZCompress, RoundTripIncludingEmptyBlock) {
    for (std::size_t n : {0u, 1u, 255u, 256u, 1000u, 70000u, 300000u}) {
        for (bool random : {false, true}) {
            Bytes data = random ? Pattern(n, 7) : Bytes(n, 'a');
            Block stream = ZCompressBuffer(data.data(), static_cast<std::int32_t>(n));
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(stream[0], 0x78) << n;
            EXPECT_EQ(stream[1], 0xDA) << n;  // level 9
            Bytes s(stream.begin(), stream.end());
            EXPECT_EQ(Inflate(s, n), data) << n;
            for (std::int32_t guess : {0, 1, static_cast<std::int32_t>(n)}) {
                Block back =
                    ZDecompressBuffer(stream.data(), static_cast<std::int32_t>(s.size()), guess);
                EXPECT_EQ(Bytes(back.begin(), back.end()), data) << n << " guess " << guess;
            }
        }
    }
}

// An input whose first output length (n + n/10 + 12) does not fit a signed 32-bit size,
// and a negative size, are refused before anything is allocated or read.
TEST(ZCompress, InputTooLargeForItsOutputIsRefused) {
    const std::size_t n = 2000000000;
    // Readable pages that are never touched, so the input costs address space only.
    void* p = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_THROW(ZCompressBuffer(static_cast<const std::uint8_t*>(p), static_cast<std::int32_t>(n)),
                 ECompressionError);
    ::munmap(p, n);
    const std::uint8_t byte = 0;
    EXPECT_THROW(ZCompressBuffer(&byte, -1), ECompressionError);
}

TEST(ZDecompress, SmallOrZeroGuessStillGivesEverything) {
    Bytes data = Pattern(100000, 3);
    Bytes s = fx::Deflate(data);
    for (std::int32_t guess : {0, 1, 255, 99999, 100000, 100001, 1 << 20}) {
        Block out = ZDecompressBuffer(s.data(), static_cast<std::int32_t>(s.size()), guess);
        EXPECT_EQ(out.size(), data.size()) << guess;
        EXPECT_TRUE(Bytes(out.begin(), out.end()) == data) << guess;
    }
}

TEST(ZDecompress, DamagedStreamRaisesError) {
    Bytes good = fx::Deflate(Pattern(5000, 4));
    Bytes flipped = good;
    flipped[flipped.size() / 2] ^= 0x55;
    Bytes badChecksum = good;
    badChecksum.back() ^= 0x01;
    // The message is "error" and what was wrong (the words after "damaged zlib stream: "
    // are zlib's own, which a flipped byte in the middle may make any of).
    const std::string damaged = "error (damaged zlib stream: ";
    const std::string cutShort = "error (zlib stream cut short before its end)";
    const std::tuple<const char*, Bytes, std::string> cases[] = {
        {"not zlib", Text("this is not a zlib stream at all"), damaged + "incorrect header check)"},
        {"empty", {}, cutShort},
        {"cut short", Bytes(good.begin(), good.end() - 10), cutShort},
        {"header only", Bytes(good.begin(), good.begin() + 2), cutShort},
        {"flipped byte", flipped, damaged},
        {"bad checksum", badChecksum, damaged + "incorrect data check)"},
    };
    for (const auto& [name, input, said] : cases) {
        try {
            ZDecompressBuffer(input.data(), static_cast<std::int32_t>(input.size()), 0);
            ADD_FAILURE() << name << ": no exception";
        } catch (const EDecompressionError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(said, 0), 0u) << name << ": " << e.what();
            EXPECT_NE(dynamic_cast<const EZlibError*>(&e), nullptr);
        }
    }
}

// ZStreamHolds: true only for one complete stream that inflates to exactly the bytes.
TEST(ZStreamHolds, OnlyForTheExactContents) {
    const Bytes data = Pattern(100000, 5);
    const Bytes stream = fx::Deflate(data);
    Bytes changed = data;
    changed[77777] ^= 1;
    Bytes longer = data;
    longer.push_back(0);
    Bytes withTail = stream;
    withTail.push_back(0);
    const Bytes empty = fx::Deflate({});
    const struct {
        const char* Name;
        Bytes Stream, Data;
        bool Holds;
    } cases[] = {
        {"the same bytes", stream, data, true},
        {"one byte changed", stream, changed, false},
        {"one byte shorter", stream, Bytes(data.begin(), data.end() - 1), false},
        {"one byte longer", stream, longer, false},
        {"stream cut short", Bytes(stream.begin(), stream.end() - 5), data, false},
        {"a byte after the stream", withTail, data, false},
        {"no stream", {}, {}, false},
        {"not a stream", Text("not a zlib stream"), data, false},
        {"the empty contents", empty, {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZStreamHolds(c.Stream, c.Data.data(), c.Data.size()), c.Holds) << c.Name;
}

}  // namespace
