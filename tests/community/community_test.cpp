// TR4 levels made with later community tools: an engine-extension block after the last
// sample, a sound map whose length stands in NumDemoData (2048 slots), sounds kept outside
// the file, and a TR4 level whose third chunk claims TR5's size. Accepted levels must keep
// their block byte for byte through loads, edits and saves; refused ones must say why and
// leave the open level as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/exceptions.h"
#include "platform/platform.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/level_test_util.h"
#include "trformato/trformato.h"

namespace {

using lt::RefusedCase;
using lt::Slice;
using lt::ToBytes;
using lt::U16;
using lt::U32;

void Put32(fx::Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}
fx::Bytes Tail(const fx::Bytes& b, std::size_t at) {
    return Slice(b, at, b.size() - at);
}

// A TR4 file taken apart without the reader under test: the inflated level data, where
// NumSamples stands, each sample's WAV image and where the last sample record ends.
struct TR4Parts {
    fx::Bytes LevelData;
    std::size_t SamplesAt = 0;
    std::vector<fx::Bytes> Samples;
    std::size_t SamplesEnd = 0;
};

TR4Parts ParseTR4(const fx::Bytes& file) {
    TR4Parts p;
    std::size_t at = 10;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t compressed = U32(file, at + 4);
        if (i == 3) p.LevelData = fx::Inflate(Slice(file, at + 8, compressed));
        at += 8 + compressed;
    }
    p.SamplesAt = at;
    const std::uint32_t count = U32(file, at);
    at += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t size = U32(file, at + 4);
        p.Samples.push_back(Slice(file, at + 8, size));
        at += 8 + size;
    }
    p.SamplesEnd = at;
    return p;
}

// The block of most fixtures: 11 chunks as in real levels, the first one header only.
fx::Bytes TestBlock() {
    return fx::NgBlock(11, 40, 3);
}

// The typical sound set with an extension block, NumDemoData 0 and the classic 370 slots.
fx::Spec Block370() {
    fx::Spec s = fx::TypicalTR4();
    s.DemoBytes = 0;
    s.ExtensionBlock = TestBlock();
    return s;
}

// The typical sound set in a 2048-slot map counted by NumDemoData; slots 370 and 2047 are
// defined too (2047 shares its entry with 369).
fx::Spec Block2048() {
    fx::Spec s = fx::TypicalTR4();
    s.SoundMapLength = 2048;
    s.SoundMap.resize(2048, -1);
    s.SoundMap[370] = 4;
    s.SoundMap[2047] = 3;
    s.ExtensionBlock = TestBlock();
    return s;
}

// The map a level built from spec holds after a read.
std::vector<std::int16_t> ExpectedMap(const fx::Spec& s, std::size_t length) {
    std::vector<std::int16_t> map(length, -1);
    for (std::size_t i = 0; i < length && i < s.SoundMap.size(); ++i) map[i] = s.SoundMap[i];
    return map;
}

// The level tests' base (recording message box, temporary folder), with TR4 file names.
class CommunityTest : public lt::LevelTest {
  protected:
    // Loads bytes that must read completely, without any message, as a TR4 level.
    TR2_Nivel LoadOk(const fx::Bytes& bytes, const std::string& name = "level.tr4") {
        TR2_Nivel level;
        EXPECT_EQ(LoadLevel(level, Put(bytes, name)), LoadDone);
        EXPECT_TRUE(box.Calls.empty()) << box.Calls.front().Text;
        EXPECT_EQ(level.FormatKind, 4);
        return level;
    }
    // Saves the level and reads the file back, raw.
    fx::Bytes Save(TR2_Nivel& level, const std::string& name = "saved.tr4") {
        SaveLevel(level, dir / name, 4);
        return fx::ReadFile(dir / name);
    }
};

// ---------------------------------------------------------------------------------------
// Accepted levels: read, saved unedited, read again.

struct AcceptedCase {
    const char* Name;
    std::function<fx::Spec()> Spec;
    std::size_t MapLength;
    std::uint16_t NumDemoData;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.Name;
}

const AcceptedCase kAccepted[] = {
    {"Block370Slots", Block370, 370, 0},
    {"Block370SlotsCounted",
     [] {
         fx::Spec s = Block370();
         s.SoundMapLength = 370;
         return s;
     },
     370, 370},
    {"Block2048Slots", Block2048, 2048, 2048},
    {"SmallestBlock",
     [] {
         fx::Spec s = Block2048();
         s.ExtensionBlock = fx::NgBlock(0);  // "NG", zero word, "NGLE", 14
         return s;
     },
     2048, 2048},
    {"BlockRightAfterNumSamples",
     [] {
         fx::Spec s = Block2048();
         s.Samples.clear();
         return s;
     },
     2048, 2048},
    {"LargeBlock",
     [] {
         fx::Spec s = Block2048();
         s.ExtensionBlock = fx::NgBlock(11, 3490, 9);  // near 38 KB, like a real one
         return s;
     },
     2048, 2048},
};

class AcceptedLevels : public CommunityTest, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedLevels, KeepTheirBlockAndMapAndSaveBackTheSameBytes) {
    const AcceptedCase& c = GetParam();
    const fx::Spec spec = c.Spec();
    const fx::Built built = fx::Build(spec);
    ASSERT_EQ(Tail(built.Bytes, built.Offset("ExtensionBlock")), spec.ExtensionBlock);

    TR2_Nivel level = LoadOk(built.Bytes);
    ASSERT_EQ(level.FormatKind, 4);
    EXPECT_EQ(ToBytes(level.ExtensionBlock), spec.ExtensionBlock);
    EXPECT_EQ(level.NumDemoData, c.NumDemoData);
    EXPECT_TRUE(level.DemoData.empty());
    EXPECT_EQ(level.SoundMap, ExpectedMap(spec, c.MapLength));
    ASSERT_EQ(level.NumSamples, spec.Samples.size());
    for (std::size_t i = 0; i < spec.Samples.size(); ++i)
        EXPECT_EQ(ToBytes(level.Samples[i].Data), spec.Samples[i]) << "sample " << i;
    EXPECT_EQ(ToBytes(SerializeLevelData(level, 4)), built.LevelData);

    const fx::Bytes saved = Save(level);
    const TR4Parts parts = ParseTR4(saved);
    EXPECT_EQ(parts.LevelData, built.LevelData);
    // Samples and block exactly as read, and nothing after the block.
    EXPECT_EQ(Tail(saved, parts.SamplesAt), Tail(built.Bytes, built.Offset("NumSamples")));
    EXPECT_EQ(saved.size() - parts.SamplesEnd, spec.ExtensionBlock.size());

    TR2_Nivel again = LoadOk(saved, "again.tr4");
    EXPECT_TRUE(again == level);
}

INSTANTIATE_TEST_SUITE_P(Community, AcceptedLevels, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------
// Edits: samples added (behind a slot's samples, to a slot past 369, to an empty slot)
// and replaced; the block stays, the map keeps its length.

struct EditCase {
    const char* Name;
    std::function<fx::Spec()> Spec;
    std::int32_t DefinedSlot;  // uses entry 3 (one sample, Samples[5])
    std::int32_t EmptySlot;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.Name;
}

const EditCase kEdits[] = {
    {"Block370Slots", Block370, 369, 368},
    {"Block2048Slots", Block2048, 2047, 2000},
};

class EditedLevels : public CommunityTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditedLevels, KeepTheirBlockWhenSamplesAreAddedOrReplaced) {
    const EditCase& c = GetParam();
    const fx::Spec spec = c.Spec();
    const fx::Built built = fx::Build(spec);
    TR2_Nivel level = LoadOk(built.Bytes);
    const std::size_t mapLength = level.SoundMap.size();
    const std::uint16_t numDemoData = level.NumDemoData;

    const fx::Bytes a = fx::Wav(100, 22050, 21), b = fx::Wav(30, 11025, 22),
                    n = fx::Wav(77, 22050, 23), r = fx::Wav(500, 44100, 24);
    fx::WriteFile(dir / "a.wav", a);
    fx::WriteFile(dir / "b.wav", b);
    fx::WriteFile(dir / "n.wav", n);
    fx::WriteFile(dir / "r.wav", r);
    AddWavToSlot(level, 1, dir / "a.wav");              // behind slot 1's three samples: at 4
    AddWavToSlot(level, c.DefinedSlot, dir / "b.wav");  // behind Samples[5], now at 6: at 7
    AddWavToSlot(level, c.EmptySlot, dir / "n.wav");    // a new entry 5, sample at the end
    ReplaceSample(level, dir / "r.wav", 0);

    std::vector<fx::Bytes> samples = spec.Samples;
    samples.insert(samples.begin() + 4, a);
    samples.insert(samples.begin() + 7, b);
    samples.push_back(n);
    samples[0] = r;

    const fx::Bytes saved = Save(level);
    const TR4Parts parts = ParseTR4(saved);
    EXPECT_EQ(parts.Samples, samples);
    // The block follows the last sample and ends the file.
    EXPECT_EQ(Tail(saved, parts.SamplesEnd), spec.ExtensionBlock);
    // The map where the read expects it: NumDemoData unchanged, no demo bytes, then the map
    // with the new slot pointing at entry 5.
    const std::size_t demoAt = built.Offset("data:DemoData");
    EXPECT_EQ(U16(parts.LevelData, demoAt), numDemoData);
    std::vector<std::int16_t> map = ExpectedMap(spec, mapLength);
    map[static_cast<std::size_t>(c.EmptySlot)] = 5;
    for (std::size_t i = 0; i < mapLength; ++i)
        ASSERT_EQ(static_cast<std::int16_t>(U16(parts.LevelData, demoAt + 2 + 2 * i)), map[i])
            << "slot " << i;
    EXPECT_EQ(U32(parts.LevelData, demoAt + 2 + 2 * mapLength), 6u) << "NumSoundDetails";

    TR2_Nivel again = LoadOk(saved, "again.tr4");
    EXPECT_TRUE(again == level);
    EXPECT_EQ(ToBytes(again.ExtensionBlock), spec.ExtensionBlock);
    EXPECT_EQ(again.SoundMap.size(), mapLength);
    const TR2_SoundDetail* added = SlotEntry(again, c.EmptySlot);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Sample, 9);
}

INSTANTIATE_TEST_SUITE_P(Community, EditedLevels, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.Name); });

// Slot numbers are checked against the level's own map length.
TEST_F(CommunityTest, SlotsAreCheckedAgainstTheLevelsOwnMapLength) {
    fx::WriteFile(dir / "x.wav", fx::Wav());
    for (auto make : {Block370, Block2048}) {
        const fx::Spec spec = make();
        TR2_Nivel level = LoadOk(fx::Build(spec).Bytes);
        const std::int32_t length = static_cast<std::int32_t>(level.SoundMap.size());
        SCOPED_TRACE(length);
        const TR2_Nivel before = level;
        EXPECT_THROW(SlotEntry(level, length), ESoundError);
        EXPECT_THROW(AddWavToSlot(level, length, dir / "x.wav"), ESoundError);
        EXPECT_TRUE(level == before);
        const TR2_SoundDetail* last = SlotEntry(level, length - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last, &level.SoundDetails[3]);
    }
    // Past the classic map only when the level has the longer one.
    TR2_Nivel level = LoadOk(fx::Build(Block2048()).Bytes);
    EXPECT_EQ(SlotEntry(level, 370), &level.SoundDetails[4]);
    EXPECT_EQ(SlotEntry(level, 371), nullptr);
}

// ---------------------------------------------------------------------------------------
// Plain TR4 levels that only look like the new cases read exactly as before.

struct PlainCase {
    const char* Name;
    std::function<void(fx::Spec&)> Change;
};

void PrintTo(const PlainCase& c, std::ostream* os) {
    *os << c.Name;
}

const PlainCase kPlain[] = {
    // The last sample ends with bytes that form a valid block, "NGLE" and its length
    // included; the samples end exactly at the end of the file, so they win.
    {"LastSampleEndsLikeABlock",
     [](fx::Spec& s) {
         fx::Bytes block = fx::NgBlock(3);
         s.Samples.back().insert(s.Samples.back().end(), block.begin(), block.end());
     }},
    {"LastSampleIsABlock", [](fx::Spec& s) { s.Samples.back() = fx::NgBlock(5); }},
    // Three 256 x 256 32-bit pages in the first chunk is an ordinary TR4 level.
    {"FirstChunkStoresThreePages", [](fx::Spec& s) { s.StoredChunkSizes[0] = 786432; }},
    {"ThirdChunkStoresTwoPages", [](fx::Spec& s) { s.StoredChunkSizes[2] = 524288; }},
};

class PlainLevels : public CommunityTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainLevels, ReadAsBefore) {
    fx::Spec spec = fx::TypicalTR4();  // two demo bytes and the classic map
    GetParam().Change(spec);
    const fx::Built built = fx::Build(spec);
    TR2_Nivel level = LoadOk(built.Bytes);
    EXPECT_TRUE(level.ExtensionBlock.empty());
    EXPECT_EQ(level.NumDemoData, 2);
    EXPECT_EQ(level.DemoData.size(), 2u);
    EXPECT_EQ(level.SoundMap, ExpectedMap(spec, 370));
    ASSERT_EQ(level.Samples.size(), spec.Samples.size());
    EXPECT_EQ(ToBytes(level.Samples.back().Data), spec.Samples.back());
    EXPECT_EQ(ToBytes(SerializeLevelData(level, 4)), built.LevelData);

    const fx::Bytes saved = Save(level);
    EXPECT_EQ(Tail(saved, ParseTR4(saved).SamplesAt),
              Tail(built.Bytes, built.Offset("NumSamples")));
}

INSTANTIATE_TEST_SUITE_P(Community, PlainLevels, ::testing::ValuesIn(kPlain),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------
// Refused files: each shows one box and leaves the open level (one with a block and 2048
// slots) exactly as it was.

const char kOutsideText[] = "Este nivel guarda sus sonidos fuera del archivo y no se puede abrir";
const char kReadError[] = "Error Reading File";

// The 2048-slot level with its block changed by edit.
fx::Bytes WithBlock(const std::function<void(fx::Bytes&)>& edit) {
    fx::Spec s = Block2048();
    edit(s.ExtensionBlock);
    return fx::Build(s).Bytes;
}
fx::Bytes With(const std::function<void(fx::Spec&)>& change) {
    fx::Spec s = Block2048();
    change(s);
    return fx::Build(s).Bytes;
}
void SetLength(fx::Bytes& block, std::uint32_t length) {
    Put32(block, block.size() - 4, length);
}
// Where the last chunk of a valid block starts.
std::size_t LastChunkAt(const fx::Bytes& block) {
    std::size_t last = 0;
    for (std::size_t p = 2; p != block.size() - 12; p += std::size_t{U16(block, p)} * 2) last = p;
    return last;
}

// A file whose block is changed by edit: no longer a block, so bytes after the samples.
RefusedCase BrokenBlock(const char* name, void (*edit)(fx::Bytes&)) {
    return {name,
            [edit] { return WithBlock(edit); },
            LoadTrailingBytes,
            kReadError,
            "Error",
            MB_ICONERROR | MB_OK};
}

const RefusedCase kRefused[] = {
    // Chunk walks that do not arrive at the zero word (offset 2 is the first chunk's size,
    // a chunk of header only).
    BrokenBlock("ChunkSizeZero", [](fx::Bytes& b) { b[2] = 0; }),
    BrokenBlock("ChunkSizeOneWord", [](fx::Bytes& b) { b[2] = 1; }),
    BrokenBlock("ChunkOneWordLonger", [](fx::Bytes& b) { b[2] = 3; }),
    BrokenBlock("TagWithout0x80", [](fx::Bytes& b) { b[5] = 0x7F; }),
    BrokenBlock("LastChunkOneWordShort", [](fx::Bytes& b) { b[LastChunkAt(b)] -= 1; }),
    BrokenBlock("LastChunkOneWordLonger", [](fx::Bytes& b) { b[LastChunkAt(b)] += 1; }),
    BrokenBlock("ZeroWordNotZero", [](fx::Bytes& b) { b[b.size() - 12] = 1; }),
    BrokenBlock("NoZeroWord",
                [](fx::Bytes& b) {
                    b.erase(b.end() - 12, b.end() - 8);
                    SetLength(b, static_cast<std::uint32_t>(b.size()));
                }),
    BrokenBlock("NoNG", [](fx::Bytes& b) { b[1] = 'H'; }),
    BrokenBlock("NoNGLE", [](fx::Bytes& b) { b[b.size() - 5] = 'X'; }),
    BrokenBlock("LengthBelowSmallest", [](fx::Bytes& b) { SetLength(b, 13); }),
    BrokenBlock("LengthNegative", [](fx::Bytes& b) { SetLength(b, 0xFFFFFFF2u); }),
    BrokenBlock("LengthBeyondFile", [](fx::Bytes& b) { SetLength(b, 0x7FFFFFFF); }),
    BrokenBlock("LengthTwoShort",
                [](fx::Bytes& b) { SetLength(b, static_cast<std::uint32_t>(b.size() - 2)); }),
    // A valid block that does not start where the samples end.
    BrokenBlock("ByteBeforeBlock", [](fx::Bytes& b) { b.insert(b.begin(), 0); }),
    BrokenBlock("TwoBlocks",
                [](fx::Bytes& b) {
                    fx::Bytes first = fx::NgBlock(2);
                    b.insert(b.begin(), first.begin(), first.end());
                }),
    {"StrayByteAfterBlock", [] { return With([](fx::Spec& s) { s.Trailing = {0}; }); },
     LoadTrailingBytes, kReadError, "Error", MB_ICONERROR | MB_OK},
    {"OutsideSounds", [] { return With([](fx::Spec& s) { s.OutsideSounds = true; }); }, LoadDone,
     kOutsideText, "Wrong File", MB_ICONWARNING | MB_OK},
    {"OutsideSounds370",
     [] {
         fx::Spec s = Block370();
         s.OutsideSounds = true;
         return fx::Build(s).Bytes;
     },
     LoadDone, kOutsideText, "Wrong File", MB_ICONWARNING | MB_OK},
    // A counted map must end the level data: SampleIndices and the trailer, nothing more.
    {"CountedMapByteAfterTrailer",
     [] {
         return With([](fx::Spec& s) { s.EditLevelData = [](fx::Bytes& d) { d.push_back(0); }; });
     },
     LoadDone, kReadError, "Error", MB_ICONERROR | MB_OK},
    {"Counted370MapBytesAfterTrailer",
     [] {
         fx::Spec s = Block370();
         s.SoundMapLength = 370;
         s.EditLevelData = [](fx::Bytes& d) { d.insert(d.end(), {1, 2, 3, 4, 5, 6}); };
         return fx::Build(s).Bytes;
     },
     LoadDone, kReadError, "Error", MB_ICONERROR | MB_OK},
};

// The level open when a refused file is read, and a copy to compare with.
class OpenLevel : public CommunityTest {
  protected:
    void SetUp() override {
        CommunityTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        open = LoadOk(fx::Build(Block2048()).Bytes, "open.tr4");
        box.Calls.clear();
        before = open;
    }
    TR2_Nivel open;
    TR2_Nivel before;
};

class RefusedLevels : public OpenLevel, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLevels, SayWhyAndLeaveTheOpenLevelAsItWas) {
    ExpectRefused(GetParam(), open, before, "refused.tr4");
}

INSTANTIATE_TEST_SUITE_P(Community, RefusedLevels, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

// The third chunk's size is what tells TR5 from TR4: a TR4 level (with a block and bytes
// after it) whose third chunk claims TR5's three pages is read as TR5, not as TR4. The
// level-data chunk's header and stream then stand where TR5 keeps LaraType, WeatherType,
// 28 bytes and the two sizes of its level data; with the stream's first 32 bytes 0xFF
// those sizes lie past the end of the file, and the read stops there, nothing inflated.
TEST_F(OpenLevel, ATR5MiscSizeIsReadAsTR5NotAsTR4) {
    fx::Spec s = Block2048();
    s.StoredChunkSizes[2] = 786432;
    s.Trailing = {1, 2, 3};
    fx::Built built = fx::Build(s);
    const std::size_t stream = built.Offset("GeometryChunk") + 8;
    for (std::size_t i = 0; i < 32; ++i) built.Bytes.at(stream + i) = 0xFF;
    try {
        LoadLevel(open, Put(built.Bytes, "claims-tr5.tr4"));
        ADD_FAILURE() << "read without an exception";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    EXPECT_TRUE(box.Calls.empty());
    EXPECT_TRUE(open == before);
}

// A level with a block, demo bytes and the classic map: NumDemoData counts the map, so
// the bytes after two map entries are read as the sound details and run past the data.
// It is refused, not read a second time the other way.
TEST_F(OpenLevel, BlockWithDemoBytesIsNotReadAnotherWay) {
    fx::Spec s = Block370();
    s.DemoBytes = 2;
    EXPECT_THROW(LoadLevel(open, Put(fx::Build(s).Bytes, "demo.tr4")), EInOutError);
    EXPECT_TRUE(box.Calls.empty());
    EXPECT_TRUE(open == before);
}

}  // namespace
