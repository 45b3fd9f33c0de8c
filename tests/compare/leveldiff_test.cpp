// The comparison of two levels' sound sets in the core, where quenvar-cli's lines cannot
// show a fault clearly: how a slot's samples are lined up, samples that only moved in the
// store, records that became shared or split, layouts compared by meaning, map values
// that name no record, and what counts as outside the sound set.
#include "compare/leveldiff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using Kind = SampleDifference::Kind;

TR2_Nivel LoadSpec(const fx::Spec& spec, const fx::TempDir& dir, const std::string& name) {
    const std::string path = dir / name;
    fx::WriteFile(path, fx::Build(spec).Bytes);
    TR2_Nivel level;
    EXPECT_EQ(LoadLevel(level, path), LoadDone);
    EXPECT_EQ(level.FormatKind, spec.Kind);
    return level;
}

LevelDifference Diff(const TR2_Nivel& a, const TR2_Nivel& b) {
    return DiffLevels(a, nullptr, b, nullptr);
}

class LevelDiff : public ::testing::Test {
  protected:
    fx::TempDir dir;
    std::vector<fx::Bytes> wavs = [] {
        std::vector<fx::Bytes> w;
        for (int i = 0; i < 8; ++i) w.push_back(fx::Wav(20 + i, 22050, std::uint8_t(i + 1)));
        return w;
    }();

    // Slot 0 has the samples listed (by number in wavs), slot 1 one sample after them.
    fx::Spec OneSlot(const std::vector<int>& samples) {
        fx::Spec s;
        s.SoundMap.assign(370, -1);
        s.SoundMap[0] = 0, s.SoundMap[1] = 1;
        const auto n = static_cast<std::uint16_t>(samples.size());
        s.Details = {{0, 100, 5, 200, 0, std::uint16_t(n << 2)},
                     {std::int16_t(n), 50, 6, 60, 0, 1 << 2}};
        for (int k : samples) s.Samples.push_back(wavs[std::size_t(k)]);
        s.Samples.push_back(wavs[7]);
        return s;
    }
};

struct SamplesCase {
    const char* name;
    std::vector<int> before, after;
    // (kind, old place, new place) for each difference, in order.
    std::vector<std::tuple<Kind, int, int>> expected;
};

TEST_F(LevelDiff, ASlotsSamplesAreLinedUpByContentWithinTheSlot) {
    const SamplesCase cases[] = {
        {"same", {0, 1, 2}, {0, 1, 2}, {}},
        {"middle removed", {0, 1, 2}, {0, 2}, {{Kind::Removed, 1, -1}}},
        {"first removed", {0, 1, 2}, {1, 2}, {{Kind::Removed, 0, -1}}},
        {"added at the end", {0, 1}, {0, 1, 3}, {{Kind::Added, -1, 2}}},
        {"added in front", {0, 1}, {3, 0, 1}, {{Kind::Added, -1, 0}}},
        {"middle replaced", {0, 1, 2}, {0, 4, 2}, {{Kind::Changed, 1, 1}}},
        {"all replaced, one fewer",
         {0, 1, 2},
         {4, 5},
         {{Kind::Changed, 0, 0}, {Kind::Changed, 1, 1}, {Kind::Removed, 2, -1}}},
        {"two swapped", {0, 1}, {1, 0}, {{Kind::Added, -1, 0}, {Kind::Removed, 1, -1}}},
        {"the same sound twice, one removed", {0, 0, 1}, {0, 1}, {{Kind::Removed, 1, -1}}},
    };
    for (const SamplesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TR2_Nivel a = LoadSpec(OneSlot(c.before), dir, "a.tr4");
        const TR2_Nivel b = LoadSpec(OneSlot(c.after), dir, "b.tr4");
        const LevelDifference d = Diff(a, b);
        std::vector<std::tuple<Kind, int, int>> got;
        for (const SlotDifference& s : d.Slots) {
            // Slot 1's one sample only moved in the store; its record's Sample changed.
            EXPECT_EQ(s.Slot, 0);
            EXPECT_TRUE(s.Fields.empty());
            for (const SampleDifference& x : s.Samples)
                got.emplace_back(x.Change, x.OldPlace, x.NewPlace);
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(d.SoundSetsEqual(), c.expected.empty());
    }
}

TEST_F(LevelDiff, SampleNumbersAndSizesOfAChangeNameBothLevels) {
    const TR2_Nivel a = LoadSpec(OneSlot({0, 1}), dir, "a.tr4");
    TR2_Nivel b = a;
    ReplaceSample(b, Block(wavs[6].data(), wavs[6].size()), 1);
    AddWavToSlot(b, 0, Block(wavs[5].data(), wavs[5].size()));  // sample 2; slot 1's moves to 3
    const LevelDifference d = Diff(a, b);
    ASSERT_EQ(d.Slots.size(), 1u);
    ASSERT_EQ(d.Slots[0].Samples.size(), 2u);
    const SampleDifference &changed = d.Slots[0].Samples[0], &added = d.Slots[0].Samples[1];
    EXPECT_EQ(changed.Change, Kind::Changed);
    EXPECT_EQ(std::tie(changed.OldIndex, changed.NewIndex), std::make_tuple(1, 1));
    EXPECT_EQ(changed.OldBytes, wavs[1].size());
    EXPECT_EQ(changed.NewBytes, wavs[6].size());
    EXPECT_EQ(added.Change, Kind::Added);
    EXPECT_EQ(std::tie(added.NewPlace, added.NewIndex), std::make_tuple(2, 2));
    EXPECT_EQ(added.NewBytes, wavs[5].size());
    // Slot 1 changed none of its meaning, the level data around the sounds none either.
    EXPECT_EQ(d.Outside, OutsideSoundSet::Identical);
}

TEST_F(LevelDiff, FieldsShowTheirMeaningAndStoredValues) {
    fx::Spec s = OneSlot({0});
    const TR2_Nivel a = LoadSpec(s, dir, "a.tr4");
    s.Details[0].Volume = 127;  // 100 -> 127: 39 % -> 50 %
    s.Details[0].Pitch = 0xEC;  // -20
    s.Details[0].Flags |= FlagLoop | 0x0400;
    s.Details[1].Volume = 51;  // 50 -> 51: still 20 %, but another stored value
    const TR2_Nivel b = LoadSpec(s, dir, "b.tr4");
    const LevelDifference d = Diff(a, b);
    ASSERT_EQ(d.Slots.size(), 2u);
    const auto& f = d.Slots[0].Fields;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].Field, DiffField::Volume);
    EXPECT_EQ(std::tie(f[0].OldShown, f[0].NewShown), std::make_tuple("39 %", "50 %"));
    EXPECT_EQ(std::tie(*f[0].OldStored, *f[0].NewStored), std::make_tuple(100, 127));
    // The pitch as the speed the game plays at, the byte signed beside it.
    EXPECT_EQ(f[1].Field, DiffField::Pitch);
    EXPECT_EQ(std::tie(f[1].OldShown, f[1].NewShown), std::make_tuple("x1.00", "x0.84"));
    EXPECT_EQ(std::tie(*f[1].OldStored, *f[1].NewStored), std::make_tuple(0, -20));
    // Flag bit 0 alone is the mode "wait" in a TR4 level.
    EXPECT_EQ(f[2].Field, DiffField::Mode);
    EXPECT_EQ(std::tie(f[2].OldShown, f[2].NewShown), std::make_tuple("normal", "wait"));
    EXPECT_EQ(std::tie(*f[2].OldStored, *f[2].NewStored), std::make_tuple(0, 1));
    // The user-defined bit means nothing to the game: it shows among the other bits.
    EXPECT_EQ(f[3].Field, DiffField::OtherFlags);
    EXPECT_EQ(std::tie(f[3].OldShown, f[3].NewShown), std::make_tuple("0x0000", "0x0400"));
    // Within one layout a stored value that changed is a change, though it shows the same.
    ASSERT_EQ(d.Slots[1].Fields.size(), 1u);
    EXPECT_EQ(d.Slots[1].Fields[0].OldShown, "20 %");
    EXPECT_EQ(d.Slots[1].Fields[0].NewShown, "20 %");
    EXPECT_EQ(*d.Slots[1].Fields[0].NewStored, 51);
}

TEST_F(LevelDiff, RecordsNewlySharedOrSplitAreNamedForEachSlot) {
    fx::Spec s = OneSlot({0, 1});
    s.SoundMap[5] = 0, s.SoundMap[6] = 0;  // slots 0, 5 and 6 share record 0
    const TR2_Nivel shared = LoadSpec(s, dir, "a.tr4");
    s.SoundMap[6] = 2;  // slot 6 gets a record of its own, the same in every field and sample
    s.Details.push_back(s.Details[0]);
    const TR2_Nivel split = LoadSpec(s, dir, "b.tr4");

    const LevelDifference d = Diff(shared, split);
    ASSERT_EQ(d.Slots.size(), 3u);
    const std::vector<std::int32_t> six{6}, zeroFive{0, 5};
    EXPECT_EQ(d.Slots[0].Slot, 0);
    EXPECT_EQ(d.Slots[0].NoLongerSharedWith, six);
    EXPECT_EQ(d.Slots[1].Slot, 5);
    EXPECT_EQ(d.Slots[1].NoLongerSharedWith, six);
    EXPECT_EQ(d.Slots[2].Slot, 6);
    EXPECT_EQ(d.Slots[2].NoLongerSharedWith, zeroFive);
    for (const SlotDifference& x : d.Slots) {
        EXPECT_TRUE(x.Fields.empty() && x.Samples.empty() && x.NowSharedWith.empty()) << x.Slot;
        EXPECT_EQ(x.Change, SlotDifference::Kind::Changed);
    }
    // The other way round the same slots share again.
    const LevelDifference back = Diff(split, shared);
    ASSERT_EQ(back.Slots.size(), 3u);
    EXPECT_EQ(back.Slots[2].NowSharedWith, zeroFive);
    EXPECT_TRUE(back.Slots[2].NoLongerSharedWith.empty());
}

TEST_F(LevelDiff, AddedAndRemovedSlotsListTheirWholeSound) {
    fx::Spec s = OneSlot({0, 1});
    const TR2_Nivel a = LoadSpec(s, dir, "a.tr4");
    // A longer map (an extension block keeps its length) with slot 1000 naming record 1,
    // which slot 1 names too; slot 0 emptied.
    s.SoundMap.assign(2048, -1);
    s.SoundMap[1] = 1, s.SoundMap[1000] = 1;
    s.SoundMapLength = 2048;
    s.ExtensionBlock = fx::NgBlock(2);
    const TR2_Nivel b = LoadSpec(s, dir, "b.tr4");

    const LevelDifference d = Diff(a, b);
    EXPECT_EQ(std::tie(d.SlotsA, d.SlotsB), std::make_tuple(370, 2048));
    ASSERT_EQ(d.Slots.size(), 3u);
    const SlotDifference &removed = d.Slots[0], &slot1 = d.Slots[1], &added = d.Slots[2];
    EXPECT_EQ(removed.Change, SlotDifference::Kind::Removed);
    EXPECT_EQ(removed.Fields.size(), 9u);  // every field of a TR4 record, on the old side
    for (const FieldDifference& f : removed.Fields) EXPECT_TRUE(f.OldStored && !f.NewStored);
    ASSERT_EQ(removed.Samples.size(), 2u);
    EXPECT_EQ(removed.Samples[1].Change, Kind::Removed);
    EXPECT_EQ(removed.Samples[1].OldIndex, 1);
    EXPECT_EQ(slot1.NowSharedWith, std::vector<std::int32_t>{1000});
    EXPECT_TRUE(slot1.Fields.empty() && slot1.Samples.empty());
    EXPECT_EQ(added.Slot, 1000);
    EXPECT_EQ(added.Change, SlotDifference::Kind::Added);
    EXPECT_EQ(added.NowSharedWith, std::vector<std::int32_t>{1});
    ASSERT_EQ(added.Samples.size(), 1u);
    EXPECT_EQ(added.Samples[0].NewIndex, 2);
    EXPECT_EQ(d.Outside, OutsideSoundSet::Different);  // the extension block is new
}

TEST_F(LevelDiff, LayoutsAreComparedByMeaning) {
    // TR2 keeps volume and chance as 16-bit values and has no radius or pitch; TR3 keeps
    // bytes. 50 % is 16384 in one and 128 in the other.
    fx::Spec tr2;
    tr2.Kind = 2;
    tr2.SoundMap.assign(370, -1);
    tr2.SoundMap[3] = 0, tr2.SoundMap[4] = 1;
    tr2.Details = {{0, 0x00, 0x40, 0xFF, 0x7F, (1 << 2) | FlagLoop},    // 50 %, 100 %
                   {1, 0x00, 0x40, 0x00, 0x40, (1 << 2) | FlagRadio}};  // 50 %, 50 %
    tr2.SampleIndices = std::vector<std::uint32_t>{0, 1};
    fx::Spec tr3 = tr2;
    tr3.Kind = 3;
    tr3.Details = {{0, 128, 9, 255, 4, (1 << 2) | FlagLoop},    // 50 %, radius 9, 100 %, pitch 4
                   {1, 128, 9, 255, 0, (1 << 2) | FlagRadio}};  // chance 100 %
    const TR2_Nivel a = LoadSpec(tr2, dir, "a.tr2"), b = LoadSpec(tr3, dir, "b.tr2");

    const LevelDifference d = Diff(a, b);
    EXPECT_FALSE(d.SameLayout());
    EXPECT_EQ(d.Outside, OutsideSoundSet::OtherLayout);
    ASSERT_EQ(d.Slots.size(), 1u);
    EXPECT_EQ(d.Slots[0].Slot, 4);
    ASSERT_EQ(d.Slots[0].Fields.size(), 1u);  // radius and pitch: TR2 has none
    const FieldDifference& chance = d.Slots[0].Fields[0];
    EXPECT_EQ(chance.Field, DiffField::Chance);
    EXPECT_EQ(std::tie(chance.OldShown, chance.NewShown), std::make_tuple("50 %", "100 %"));
    EXPECT_EQ(std::tie(*chance.OldStored, *chance.NewStored), std::make_tuple(16384, 255));
    // Without their MAIN.SFX the samples are compared by the numbers the levels store.
    EXPECT_FALSE(d.SamplesUnreadableA.empty());
}

TEST_F(LevelDiff, MainSfxSamplesAreComparedByContent) {
    // Both levels' slot 0 plays the same sound, kept twice in MAIN.SFX: images 0 and 2.
    fx::Spec s;
    s.Kind = 3;
    s.SoundMap.assign(370, -1);
    s.SoundMap[0] = 0;
    s.Details = {{0, 128, 9, 255, 0, 1 << 2}};
    s.SampleIndices = std::vector<std::uint32_t>{0};
    const TR2_Nivel a = LoadSpec(s, dir, "a.tr2");
    s.SampleIndices = std::vector<std::uint32_t>{2};
    const TR2_Nivel b = LoadSpec(s, dir, "b.tr2");
    s.SampleIndices = std::vector<std::uint32_t>{1};
    const TR2_Nivel c = LoadSpec(s, dir, "c.tr2");
    fx::WriteFile(dir / "MAIN.SFX", fx::MainSfx({wavs[0], wavs[1], wavs[0]}));
    const TMainSfx sfx = TMainSfx::Load(dir / "MAIN.SFX");

    LevelDifference d = DiffLevels(a, &sfx, b, &sfx);
    EXPECT_TRUE(d.SamplesUnreadableA.empty());
    EXPECT_TRUE(d.SoundSetsEqual());
    d = DiffLevels(a, &sfx, c, &sfx);
    ASSERT_EQ(d.Slots.size(), 1u);
    EXPECT_EQ(d.Slots[0].Samples.at(0).Change, Kind::Changed);
    EXPECT_EQ(d.Slots[0].Samples[0].NewBytes, wavs[1].size());
    // Without the file: by the image numbers, so a and b differ.
    d = Diff(a, b);
    ASSERT_EQ(d.Slots.size(), 1u);
    EXPECT_EQ(d.Slots[0].Samples.at(0).Change, Kind::Changed);
}

TEST_F(LevelDiff, RecordedDecodedSizesCountWhereTheBytesAreTheSame) {
    fx::Spec s = OneSlot({0});
    const TR2_Nivel a = LoadSpec(s, dir, "a.tr4");
    s.UncompressedSizes = {4096};
    const TR2_Nivel b = LoadSpec(s, dir, "b.tr4");
    const LevelDifference d = Diff(a, b);
    ASSERT_EQ(d.Slots.size(), 1u);
    ASSERT_EQ(d.Slots[0].Samples.size(), 1u);
    const SampleDifference& x = d.Slots[0].Samples[0];
    EXPECT_EQ(x.Change, Kind::Changed);
    EXPECT_EQ(x.OldDecoded, std::optional<std::uint32_t>(std::uint32_t(wavs[0].size())));
    EXPECT_EQ(x.NewDecoded, std::optional<std::uint32_t>(4096));
}

TEST_F(LevelDiff, MapValuesThatNameNoRecordAreComparedAsValues) {
    fx::Spec s = OneSlot({0});
    s.SoundMap[3] = 99;
    const TR2_Nivel a = LoadSpec(s, dir, "a.tr4");
    const TR2_Nivel same = LoadSpec(s, dir, "same.tr4");
    s.SoundMap[3] = -1;
    const TR2_Nivel b = LoadSpec(s, dir, "b.tr4");
    EXPECT_TRUE(Diff(a, same).SoundSetsEqual());
    const LevelDifference d = Diff(a, b);
    ASSERT_EQ(d.Slots.size(), 1u);
    ASSERT_EQ(d.Slots[0].Fields.size(), 1u);
    const FieldDifference& f = d.Slots[0].Fields[0];
    EXPECT_EQ(f.Field, DiffField::Record);
    EXPECT_EQ(std::tie(*f.OldStored, *f.NewStored), std::make_tuple(99, -1));
}

TEST_F(LevelDiff, RecordsAndSamplesNoSlotUsesCount) {
    const TR2_Nivel a = LoadSpec(fx::TypicalTR4(), dir, "a.tr4");  // record 4 is no slot's
    TR2_Nivel b = a;
    b.SoundDetails[4].Volume = 0;
    LevelDifference d = Diff(a, b);
    EXPECT_TRUE(d.Slots.empty());
    EXPECT_EQ(std::tie(d.UnusedRecordsA, d.UnusedRecordsB), std::make_tuple(1u, 1u));
    EXPECT_TRUE(d.UnusedDiffer);
    EXPECT_FALSE(d.SoundSetsEqual());
    // Renumbered by a sample added to slot 0, it is still the same record and sample.
    b = a;
    AddWavToSlot(b, 0, Block(wavs[0].data(), wavs[0].size()));
    ASSERT_EQ(b.SoundDetails[4].Sample, 7);
    d = Diff(a, b);
    EXPECT_FALSE(d.UnusedDiffer);
    ASSERT_EQ(d.Slots.size(), 1u);
    EXPECT_EQ(d.Slots[0].Slot, 0);
}

TEST_F(LevelDiff, OutsideTheSoundSetIsComparedAfterDecompression) {
    const std::string path = dir / "a.tr4";
    fx::WriteFile(path, fx::Build(fx::TypicalTR4()).Bytes);
    TR2_Nivel a;
    ASSERT_EQ(LoadLevel(a, path), LoadDone);
    // Its own resave: the chunks compressed anew (other stream lengths), nothing changed.
    SaveLevel(a, dir / "resaved.tr4", a.FormatKind);
    TR2_Nivel resaved;
    ASSERT_EQ(LoadLevel(resaved, dir / "resaved.tr4"), LoadDone);
    LevelDifference d = Diff(a, resaved);
    EXPECT_TRUE(d.SoundSetsEqual());
    EXPECT_EQ(d.Outside, OutsideSoundSet::Identical);
    // A file another tool compressed has streams of other lengths.
    TR2_Nivel b = resaved;
    b.Textiles32Chunk.CompressedSize += 100;
    EXPECT_EQ(CompareOutsideSoundSet(a, b), OutsideSoundSet::Identical);
    // A new slot lengthens the level data; the rest stays the same.
    b = resaved;
    AddWavToSlot(b, 40, Block(wavs[0].data(), wavs[0].size()));
    SaveLevel(b, dir / "added.tr4", b.FormatKind);
    ASSERT_EQ(LoadLevel(b, dir / "added.tr4"), LoadDone);
    ASSERT_NE(b.GeometryChunk.UncompressedSize, a.GeometryChunk.UncompressedSize);
    EXPECT_EQ(Diff(a, b).Outside, OutsideSoundSet::Identical);
    // One byte of floor data, or of a texture page, is a difference.
    b = resaved;
    b.FloorData[0] ^= 1;
    EXPECT_EQ(CompareOutsideSoundSet(a, b), OutsideSoundSet::Different);
    b = resaved;
    b.Textiles32Chunk.Data[7] ^= 1;
    EXPECT_EQ(CompareOutsideSoundSet(a, b), OutsideSoundSet::Different);
    EXPECT_TRUE(Diff(a, b).SoundSetsEqual());

    // With an extension block NumDemoData is the map's length, part of the sound set;
    // without one it counts the demo data, which is not.
    fx::Spec ng = fx::TypicalTR4();
    ng.ExtensionBlock = fx::NgBlock(3);
    ng.SoundMapLength = 1024;
    fx::Spec longer = ng;
    longer.SoundMapLength = 2048;
    TR2_Nivel short1, long1;
    fx::WriteFile(dir / "ng1.tr4", fx::Build(ng).Bytes);
    fx::WriteFile(dir / "ng2.tr4", fx::Build(longer).Bytes);
    ASSERT_EQ(LoadLevel(short1, dir / "ng1.tr4"), LoadDone);
    ASSERT_EQ(LoadLevel(long1, dir / "ng2.tr4"), LoadDone);
    ASSERT_NE(short1.NumDemoData, long1.NumDemoData);
    EXPECT_EQ(CompareOutsideSoundSet(short1, long1), OutsideSoundSet::Identical);
    b = resaved;
    b.NumDemoData += 1;
    b.DemoData.resize(b.DemoData.size() + 1);
    EXPECT_EQ(CompareOutsideSoundSet(a, b), OutsideSoundSet::Different);
}

}  // namespace
