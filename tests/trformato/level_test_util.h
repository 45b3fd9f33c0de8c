// Shared pieces of the level reader and writer tests: a test base with a recording message
// box and a temporary folder, the level layouts to run over, and little-endian reads of
// fixture bytes.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "fixtures/recorders.h"
#include "platform/exceptions.h"
#include "platform/platform.h"
#include "trformato/trformato.h"

namespace lt {

// One layout under test: the fixture kind and the tag the file carries.
struct Layout {
    const char* Name;
    int Kind;
    std::uint32_t Tag;
};

inline const Layout kLayouts[] = {
    {"TR1", 1, TagTR1},   {"TR2", 2, TagTR2}, {"TR3", 3, TagTR3a},
    {"TR3b", 3, TagTR3b}, {"TR4", 4, TagTR4},
};
inline const Layout kClassicLayouts[] = {
    {"TR1", 1, TagTR1},
    {"TR2", 2, TagTR2},
    {"TR3", 3, TagTR3a},
    {"TR3b", 3, TagTR3b},
};

inline void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.Name;
}

inline std::string LayoutName(const ::testing::TestParamInfo<Layout>& info) {
    return info.param.Name;
}

// A level description with a sound set: the typical TR4 slots and entries in every
// layout (TR1 keeps the first 256 slots), samples only in TR4.
inline fx::Spec SoundSpec(const Layout& layout) {
    fx::Spec s = fx::TypicalTR4();
    s.Kind = layout.Kind;
    s.Tag = layout.Tag;
    if (layout.Kind != 4) s.Samples.clear();
    return s;
}

inline std::uint16_t U16(const fx::Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline std::uint32_t U32(const fx::Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) | static_cast<std::uint32_t>(U16(b, at + 2))
                                                        << 16;
}
inline std::int16_t S16(const fx::Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(U16(b, at));
}
inline std::int32_t S32(const fx::Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(U32(b, at));
}
inline fx::Bytes Slice(const fx::Bytes& b, std::size_t at, std::size_t n) {
    if (at > b.size() || n > b.size() - at) throw std::out_of_range("slice past the end");
    return fx::Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
}
template <class C>
fx::Bytes ToBytes(const C& c) {
    return fx::Bytes(c.begin(), c.end());
}

// The level data of a built file: for TR4 the decompressed data and its "data:" names,
// otherwise the file itself.
struct DataView {
    DataView(const fx::Built& built, int kind)
        : Bytes(kind == 4 ? built.LevelData : built.Bytes), built_(built), kind_(kind) {}
    std::size_t At(const std::string& name) const {
        return built_.Offset(kind_ == 4 ? "data:" + name : name);
    }
    fx::Bytes Section(const std::string& name, std::size_t skip, std::size_t n) const {
        return Slice(Bytes, At(name) + skip, n);
    }
    const fx::Bytes& Bytes;

  private:
    const fx::Built& built_;
    int kind_;
};

// A TR4 chunk as stored in a file.
struct StoredChunk {
    std::uint32_t UncompressedSize = 0;
    std::uint32_t CompressedSize = 0;
    fx::Bytes Contents;   // the stream inflated
    std::size_t End = 0;  // offset just after the chunk
};

inline StoredChunk ReadChunk(const fx::Bytes& file, std::size_t at) {
    StoredChunk c;
    c.UncompressedSize = U32(file, at);
    c.CompressedSize = U32(file, at + 4);
    c.Contents = fx::Inflate(Slice(file, at + 8, c.CompressedSize));
    c.End = at + 8 + c.CompressedSize;
    return c;
}

// A TR4 file taken apart independently of the reader under test.
struct TR4File {
    std::uint32_t Tag = 0;
    std::uint16_t Counts[3] = {};
    StoredChunk Chunks[4];
    std::uint32_t NumSamples = 0;
    std::size_t SamplesAt = 0;  // offset of NumSamples
    std::size_t End = 0;        // offset just after the last sample record
};

inline TR4File ParseTR4(const fx::Bytes& file) {
    TR4File t;
    t.Tag = U32(file, 0);
    for (int i = 0; i < 3; ++i) t.Counts[i] = U16(file, 4 + 2 * static_cast<std::size_t>(i));
    std::size_t at = 10;
    for (auto& c : t.Chunks) {
        c = ReadChunk(file, at);
        at = c.End;
    }
    t.SamplesAt = at;
    t.NumSamples = U32(file, at);
    at += 4;
    for (std::uint32_t i = 0; i < t.NumSamples; ++i) at += 8 + U32(file, at + 4);
    t.End = at;
    return t;
}

// A TR5 file taken apart independently of the reader under test: the head, the three
// texture chunks, and where the uncompressed rest (LaraType to the last sample) starts.
struct TR5File {
    std::uint32_t Tag = 0;
    std::uint16_t Counts[3] = {};
    StoredChunk Chunks[3];
    std::size_t RestAt = 0;          // offset of LaraType
    std::uint32_t DataSize[2] = {};  // the level data's two sizes
    std::size_t DataAt = 0;          // offset of the level data
    fx::Bytes Rest;                  // everything from LaraType to the end of the file
};

inline TR5File ParseTR5(const fx::Bytes& file) {
    TR5File t;
    t.Tag = U32(file, 0);
    for (int i = 0; i < 3; ++i) t.Counts[i] = U16(file, 4 + 2 * static_cast<std::size_t>(i));
    std::size_t at = 10;
    for (auto& c : t.Chunks) {
        c = ReadChunk(file, at);
        at = c.End;
    }
    t.RestAt = at;
    t.DataSize[0] = U32(file, at + 32);
    t.DataSize[1] = U32(file, at + 36);
    t.DataAt = at + 40;
    t.Rest = Slice(file, at, file.size() - at);
    return t;
}

// Caps the address space for its lifetime, so that an allocation sized by a damaged count
// fails at once instead of succeeding lazily. Address sanitizer reserves a huge shadow
// area up front, so no cap is set under it.
class AddressSpaceCap {
  public:
    explicit AddressSpaceCap(std::size_t headroom) {
#if !defined(__SANITIZE_ADDRESS__)
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        if (statm >> pages && getrlimit(RLIMIT_AS, &old_) == 0) {
            rlimit cap = old_;
            cap.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroom;
            if (old_.rlim_cur == RLIM_INFINITY || cap.rlim_cur < old_.rlim_cur)
                active_ = setrlimit(RLIMIT_AS, &cap) == 0;
        }
#else
        (void)headroom;
#endif
    }
    ~AddressSpaceCap() {
        if (active_) setrlimit(RLIMIT_AS, &old_);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

  private:
    rlimit old_{};
    bool active_ = false;
};

// Every test gets a recording message box and a temporary folder.
// A file the reader refuses with a message box: the status it returns and the box.
struct RefusedCase {
    const char* Name;
    std::function<fx::Bytes()> File;
    std::int32_t Status;
    const char* Text;
    const char* Caption;
    unsigned Type;
};

inline void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.Name;
}

class LevelTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetMessageBox(&box); }
    void TearDown() override { platform::SetMessageBox(nullptr); }

    std::string Put(const fx::Bytes& bytes, const std::string& name = "level.bin") {
        std::string path = dir / name;
        fx::WriteFile(path, bytes);
        return path;
    }
    // Loads bytes that must read completely and without any message.
    TR2_Nivel LoadOk(const fx::Bytes& bytes) {
        TR2_Nivel level;
        std::int32_t status = LoadLevel(level, Put(bytes));
        EXPECT_EQ(status, LoadDone);
        EXPECT_TRUE(box.Calls.empty()) << box.Calls.front().Text;
        return level;
    }

    // Loading the case's file into open returns its status, shows exactly its box and
    // leaves open equal to before.
    void ExpectRefused(const RefusedCase& c, TR2_Nivel& open, const TR2_Nivel& before,
                       const std::string& name) {
        EXPECT_EQ(LoadLevel(open, Put(c.File(), name)), c.Status);
        ASSERT_EQ(box.Calls.size(), 1u);
        EXPECT_EQ(box.Calls[0].Text, c.Text);
        EXPECT_EQ(box.Calls[0].Caption, c.Caption);
        EXPECT_EQ(box.Calls[0].Type, c.Type);
        EXPECT_TRUE(open == before);
    }

    fx::RecordingBox box;
    fx::TempDir dir;
};

template <class P>
class LevelTestP : public LevelTest, public ::testing::WithParamInterface<P> {};

}  // namespace lt
