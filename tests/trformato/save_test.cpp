// Writing levels: byte-exact round trips of TR1 to TR3, TR4 files whose chunks hold the same
// contents, the empty level of kind 0, and saving over the file that was opened.
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <set>

#include "level_test_util.h"
#include "platform/diskio.h"

namespace {

using namespace lt;

class ClassicRoundTrip : public LevelTestP<Layout> {};

TEST_P(ClassicRoundTrip, GivesBackTheFileByteForByte) {
    for (std::uint8_t seed : {1, 2}) {
        fx::Spec spec = SoundSpec(GetParam());
        spec.Seed = seed;
        spec.Textiles = seed;
        fx::Built built = fx::Build(spec);
        TR2_Nivel L = LoadOk(built.Bytes);
        std::string out = dir / "saved.bin";
        SaveLevel(L, out, L.FormatKind);
        EXPECT_EQ(fx::ReadFile(out), built.Bytes) << int{seed};
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClassicRoundTrip, ::testing::ValuesIn(kClassicLayouts),
                         LayoutName);

// Checks a saved TR4 file against the file it was read from: same tag, texture counts,
// chunk contents and samples, the chunk sizes the model now holds, nothing after the
// samples.
void ExpectSameTR4(const fx::Bytes& saved, const fx::Built& original, const TR2_Nivel& model) {
    TR4File s = ParseTR4(saved);
    TR4File o = ParseTR4(original.Bytes);
    EXPECT_EQ(s.Tag, TagTR4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Counts[i], o.Counts[i]) << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.Chunks[i].Contents, o.Chunks[i].Contents) << "chunk " << i;
        EXPECT_EQ(s.Chunks[i].UncompressedSize, s.Chunks[i].Contents.size()) << "chunk " << i;
    }
    EXPECT_EQ(s.Chunks[3].Contents, original.LevelData);
    const TR4_Chunk* held[] = {&model.Textiles32Chunk, &model.Textiles16Chunk,
                               &model.MiscTextilesChunk, &model.GeometryChunk};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(held[i]->CompressedSize, s.Chunks[i].CompressedSize) << "chunk " << i;
        EXPECT_EQ(held[i]->UncompressedSize, s.Chunks[i].UncompressedSize) << "chunk " << i;
    }
    // The samples go out as held, size fields included, and end the file.
    EXPECT_EQ(Slice(saved, s.SamplesAt, saved.size() - s.SamplesAt),
              Slice(original.Bytes, o.SamplesAt, original.Bytes.size() - o.SamplesAt));
    EXPECT_EQ(s.End, saved.size());
}

struct TR4Case {
    const char* Name;
    void (*Apply)(fx::Spec&);
};
const TR4Case kTR4Cases[] = {
    {"Typical", [](fx::Spec&) {}},
    {"WrongChunkSizes", [](fx::Spec& s) { s.WrongChunkSizes = true; }},
    {"NoSamples", [](fx::Spec& s) { s.Samples.clear(); }},
    {"NoTextures", [](fx::Spec& s) { s.Textiles = 0; }},
    {"ManyPages", [](fx::Spec& s) { s.Textiles = 5; }},
    // The envelope is shorter than the level data: the tail of the data must not reach the
    // file.
    {"EnvelopeShorterThanData",
     [](fx::Spec& s) {
         s.Textiles = 0;
         s.Samples.clear();
         s.FloorDataZeros = 100000;
     }},
};

void PrintTo(const TR4Case& c, std::ostream* os) {
    *os << c.Name;
}

class TR4RoundTrip : public LevelTestP<TR4Case> {};

TEST_P(TR4RoundTrip, KeepsContentsAndSamplesAndLoadsAgain) {
    fx::Spec spec = fx::TypicalTR4();
    GetParam().Apply(spec);
    fx::Built built = fx::Build(spec);
    TR2_Nivel L = LoadOk(built.Bytes);
    // The writer sets these five size fields itself: stale values must not reach the file.
    L.Textiles32Chunk.CompressedSize = 1;
    L.Textiles16Chunk.CompressedSize = 2;
    L.MiscTextilesChunk.CompressedSize = 3;
    L.GeometryChunk.CompressedSize = 4;
    L.GeometryChunk.UncompressedSize = 5;
    std::string out = dir / "saved.tr4";
    SaveLevel(L, out, L.FormatKind);
    fx::Bytes saved = fx::ReadFile(out);
    ExpectSameTR4(saved, built, L);
    if (spec.FloorDataZeros) {
        EXPECT_LT(saved.size(), built.LevelData.size());
    }

    TR2_Nivel again;
    ASSERT_EQ(LoadLevel(again, out), LoadDone);
    EXPECT_TRUE(box.Calls.empty());
    EXPECT_TRUE(again == L);  // the model saved, with the chunk sizes just written
}

INSTANTIATE_TEST_SUITE_P(Cases, TR4RoundTrip, ::testing::ValuesIn(kTR4Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Kind 0 is what the save command passes before any level was opened: the empty level goes
// out as 8298 zero bytes (tag, NumTextiles, Reserved32, the counts and LightMap).
TEST_F(LevelTest, KindZeroWritesTheEmptyLevelAsZeros) {
    TR2_Nivel empty;
    std::string out = dir / "empty.bin";
    SaveLevel(empty, out, 0);
    EXPECT_EQ(fx::ReadFile(out), fx::Bytes(8298, 0));
    EXPECT_TRUE(empty == TR2_Nivel{});
}

// A level read from the "ZLIB" container is saved raw.
class WrappedSavedRaw : public LevelTestP<Layout> {};

TEST_P(WrappedSavedRaw, ContainerLevelIsSavedRaw) {
    fx::Spec spec = SoundSpec(GetParam());
    fx::Built raw = fx::Build(spec);
    spec.Wrapped = true;
    TR2_Nivel L = LoadOk(fx::Build(spec).Bytes);
    std::string out = dir / "saved.bin";
    SaveLevel(L, out, L.FormatKind);
    fx::Bytes saved = fx::ReadFile(out);
    if (GetParam().Kind < 4) {
        EXPECT_EQ(saved, raw.Bytes);
    } else {
        ExpectSameTR4(saved, raw, L);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WrappedSavedRaw, ::testing::ValuesIn(kLayouts), LayoutName);

// Saving over the file that was opened replaces it entirely, also when it was longer.
TEST_F(LevelTest, SaveOverTheOpenedFileReplacesIt) {
    for (const Layout& lay : kLayouts) {
        fx::Spec spec = SoundSpec(lay);
        fx::Built clean = fx::Build(spec);
        if (lay.Kind < 4) spec.Trailing = fx::Bytes(5000, 0xEE);
        std::string path = Put(fx::Build(spec).Bytes, std::string(lay.Name) + ".lvl");
        TR2_Nivel L;
        ASSERT_EQ(LoadLevel(L, path), LoadDone) << lay.Name;
        L.SoundDetails.at(1).Volume = 17;  // an edit, so the file must really change
        L.Appended.clear();                // and the file gets shorter
        SaveLevel(L, path, L.FormatKind);
        fx::Bytes saved = fx::ReadFile(path);
        TR2_Nivel again;
        ASSERT_EQ(LoadLevel(again, path), LoadDone) << lay.Name;
        EXPECT_TRUE(again == L) << lay.Name;
        if (lay.Kind < 4) {
            fx::Bytes expected = clean.Bytes;
            DataView v(clean, lay.Kind);
            expected.at(v.At("SoundDetails") + 4 + 8 + 2) = 17;
            EXPECT_EQ(saved, expected) << lay.Name;
        } else {
            EXPECT_EQ(ParseTR4(saved).End, saved.size());
        }
    }
    EXPECT_TRUE(box.Calls.empty());
}

// Bytes after the last section of a TR1 to TR3 level (tools for newer engines append data
// there) are read with the level and saved after it byte for byte, also through an edit
// and from inside the "ZLIB" container; the sections before them read as they would
// without them.
class BytesAfterTheLevel : public LevelTestP<Layout> {};

TEST_P(BytesAfterTheLevel, AreSavedAfterItByteForByte) {
    fx::Spec spec = SoundSpec(GetParam());
    const fx::Built clean = fx::Build(spec);
    const TR2_Nivel plain = LoadOk(clean.Bytes);
    fx::Bytes after(5000);
    for (std::size_t i = 0; i < after.size(); ++i) after[i] = static_cast<std::uint8_t>(i * 7);
    spec.Trailing = after;
    for (bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "in the container" : "raw");
        spec.Wrapped = wrapped;
        TR2_Nivel L = LoadOk(fx::Build(spec).Bytes);
        TR2_Nivel without = L;
        without.Appended.clear();
        EXPECT_TRUE(without == plain) << "the level's own sections differ";
        L.SoundDetails.at(1).Volume = 17;
        const std::string out = dir / "saved.lvl";
        SaveLevel(L, out, L.FormatKind);

        fx::Bytes expected = clean.Bytes;
        expected.at(DataView(clean, GetParam().Kind).At("SoundDetails") + 4 + 8 + 2) = 17;
        expected.insert(expected.end(), after.begin(), after.end());
        EXPECT_EQ(fx::ReadFile(out), expected);
        EXPECT_TRUE(LoadOk(fx::ReadFile(out)) == L);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BytesAfterTheLevel, ::testing::ValuesIn(kClassicLayouts),
                         LayoutName);

// A save that cannot complete leaves the previous file as it was.
TEST_F(LevelTest, FailedSaveKeepsThePreviousFile) {
    fx::Spec spec = SoundSpec(kLayouts[1]);
    fx::Built built = fx::Build(spec);
    std::string path = Put(built.Bytes);
    TR2_Nivel L;
    ASSERT_EQ(LoadLevel(L, path), LoadDone);
    L.SoundDetails.at(0).Volume = 1;

    SetDiskFaultHook([](DiskStage stage) { return stage == DiskStage::Write ? ENOSPC : 0; });
    try {
        SaveLevel(L, path, L.FormatKind);
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Disk full");
    }
    SetDiskFaultHook({});
    EXPECT_EQ(fx::ReadFile(path), built.Bytes);

    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_THROW(SaveLevel(L, path, L.FormatKind), EInOutError);
    EXPECT_EQ(fx::ReadFile(path), built.Bytes);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::group_read);
}

// A save never turns a FIFO into a regular file: refused before anything is written.
TEST_F(LevelTest, SaveOverAFifoIsRefused) {
    for (const Layout& lay : {kLayouts[1], kLayouts[4]}) {
        TR2_Nivel L = LoadOk(fx::Build(SoundSpec(lay)).Bytes);
        const std::string fifo = dir / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        try {
            SaveLevel(L, fifo, L.FormatKind);
            ADD_FAILURE() << lay.Name << ": no exception";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "File access denied (it is a FIFO, not a regular file)")
                << lay.Name;
        }
        EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << lay.Name;
        std::filesystem::remove(fifo);
    }
}

// A block one byte past what a signed 32-bit size holds. Its pages are never touched, so
// it costs address space only.
Block PastTheLimit() {
    Block b;
    b.ResizeUninit(std::size_t{1} << 31);
    return b;
}

// A level too large for the 32-bit sizes of its layout is refused before anything is
// written, never cut short: the previous file stays and the chunk sizes are unchanged.
TEST_F(LevelTest, LevelTooLargeForItsSizeFieldsIsRefused) {
    struct Case {
        const char* Name;
        int Layout;  // index into kLayouts
        void (*Grow)(TR2_Nivel&);
    };
    const Case cases[] = {
        {"TR1 textiles", 0,
         [](TR2_Nivel& L) {
             L.NumTextiles = 32768;  // x 65536 bytes
             L.Textiles8 = PastTheLimit();
         }},
        {"TR4 texture chunk", 4,
         [](TR2_Nivel& L) {
             L.Textiles32Chunk.Data = PastTheLimit();
             L.Textiles32Chunk.UncompressedSize = 1u << 31;
         }},
        {"TR4 level data", 4,
         [](TR2_Nivel& L) {
             L.NumFloorData = 1u << 30;  // x 2 bytes
             L.FloorData = PastTheLimit();
         }},
    };
    const fx::Bytes previous = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TR2_Nivel L = LoadOk(fx::Build(SoundSpec(kLayouts[c.Layout])).Bytes);
        c.Grow(L);
        const std::array<std::uint32_t, 5> sizes = {
            L.Textiles32Chunk.CompressedSize, L.Textiles16Chunk.CompressedSize,
            L.MiscTextilesChunk.CompressedSize, L.GeometryChunk.CompressedSize,
            L.GeometryChunk.UncompressedSize};
        const std::string path = Put(previous, "saved.bin");
        // Said as a size past the limit, not as memory that ran out.
        try {
            SaveLevel(L, path, L.FormatKind);
            ADD_FAILURE() << "saved";
        } catch (const ETooLarge& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Level too large to save: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("2147483647"), std::string::npos) << e.what();
        }
        EXPECT_EQ(fx::ReadFile(path), previous);
        EXPECT_EQ(dir.Entries(), (std::set<std::string>{"level.bin", "saved.bin"}));
        const std::array<std::uint32_t, 5> after = {
            L.Textiles32Chunk.CompressedSize, L.Textiles16Chunk.CompressedSize,
            L.MiscTextilesChunk.CompressedSize, L.GeometryChunk.CompressedSize,
            L.GeometryChunk.UncompressedSize};
        EXPECT_EQ(after, sizes);
    }
}

// Samples go out as held; together with the rest they must still leave a file that a
// signed 32-bit size holds, or the level could not be read again.
TEST_F(LevelTest, TR4FileTooLargeForTheMemoryFileIsRefused) {
    TR2_Nivel L = LoadOk(fx::Build(SoundSpec(kLayouts[4])).Bytes);
    L.Samples.at(0).Data = PastTheLimit();
    L.Samples.at(0).CompressedSize = 1u << 31;
    const fx::Bytes previous = {'o', 'l', 'd'};
    const std::string path = Put(previous, "saved.bin");
    try {
        SaveLevel(L, path, 4);
        ADD_FAILURE() << "saved";
    } catch (const ETooLarge& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Level too large to save: a size of ", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(" bytes would pass 2147483647, the most its file "
                                             "can hold"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(fx::ReadFile(path), previous);
}

}  // namespace
