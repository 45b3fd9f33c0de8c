// Moving sounds to and from TR5 levels: copies between TR4 and TR5 levels, whose records
// and samples have one shape, both ways; export and import between TR5 levels; and the
// layouts a TR5 level takes nothing from. Saved levels are checked against the file the
// fixture builder lays out from the expected description: after its texture chunks a TR5
// file is uncompressed, so its bytes there must be those exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "fixtures/tr5_checks.h"
#include "platform/exceptions.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer/soundsjson.h"
#include "transfer/transfer.h"

namespace {

using Bytes = fx::Bytes;

using fx::ExpectSavedAs;
using fx::LoadSpec;

TR2_Nivel Load(const std::string& path) {
    return fx::LoadOrFail(path);
}

fx::Bytes SampleBytes(const TR2_Nivel& l, std::size_t i) {
    return Bytes(l.Samples.at(i).Data.begin(), l.Samples.at(i).Data.end());
}

class Tr5Transfer : public ::testing::Test {
  protected:
    fx::TempDir dir;
    fx::Spec spec = fx::TypicalTR5();
    TR2_Nivel level = LoadSpec(spec, dir, "level.trc");
};

// TR4 and TR5 records and samples have one shape: a slot's sound copies either way, the
// record byte for byte but its Sample, the samples byte for byte.
TEST_F(Tr5Transfer, CopiesBetweenTr4AndTr5Levels) {
    const fx::Spec tr4Spec = fx::TypicalTR4();
    TR2_Nivel tr4 = LoadSpec(tr4Spec, dir, "level.tr4");
    const TR2_Nivel tr4Before = tr4, tr5Before = level;

    // TR4 slot 1 (record 1, samples 1 to 3) into empty TR5 slot 19.
    CopyResult r = CopySlot(tr4, 1, level, 19);
    EXPECT_TRUE(r.NewRecord);
    EXPECT_EQ(r.Entry, 35);
    EXPECT_EQ(r.FirstSample, 60u);
    EXPECT_EQ(r.SampleCount, 3u);
    TR2_SoundDetail want = tr4.SoundDetails[1];
    want.Sample = 60;
    EXPECT_EQ(level.SoundDetails.at(35), want);
    EXPECT_EQ(level.SoundMap[19], 35);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(SampleBytes(level, 60 + k), tr4Spec.Samples[1 + k]) << k;
    EXPECT_TRUE(tr4 == tr4Before);

    fx::Spec expected = spec;
    expected.SoundMap[19] = 35;
    const fx::Detail& s = tr4Spec.Details[1];
    expected.Details.push_back({60, s.Volume, s.Radius, s.Chance, s.Pitch, s.Flags});
    for (std::size_t k = 1; k <= 3; ++k) {
        expected.Samples.push_back(tr4Spec.Samples[k]);
        expected.UncompressedSizes.push_back(static_cast<std::uint32_t>(tr4Spec.Samples[k].size()));
    }
    ExpectSavedAs(level, expected, dir);

    // TR5 slot 449 (record 25, one sample) over TR4 slot 5, whose one sample goes.
    level = tr5Before;
    const std::size_t from = static_cast<std::size_t>(level.SoundDetails[25].Sample);
    r = CopySlot(level, 449, tr4, 5);
    EXPECT_FALSE(r.NewRecord);
    EXPECT_EQ(r.Removed, 1u);
    want = level.SoundDetails[25];
    want.Sample = 4;
    EXPECT_EQ(tr4.SoundDetails.at(2), want);
    EXPECT_EQ(SampleBytes(tr4, 4), spec.Samples[from]);
    EXPECT_EQ(tr4.NumSamples, tr4Before.NumSamples);
    EXPECT_TRUE(level == tr5Before);

    // TR5 slot 80 (record 29, sample 50, whose decoded size is not its length) into an
    // empty TR4 slot: the copy keeps the decoded size the TR5 level records.
    ASSERT_NE(spec.UncompressedSizes[50], spec.Samples[50].size());
    const auto empty = std::find(tr4.SoundMap.begin(), tr4.SoundMap.end(), -1);
    ASSERT_NE(empty, tr4.SoundMap.end());
    r = CopySlot(level, 80, tr4, static_cast<std::int32_t>(empty - tr4.SoundMap.begin()));
    EXPECT_TRUE(r.NewRecord);
    ASSERT_EQ(r.SampleCount, 1u);
    EXPECT_EQ(SampleBytes(tr4, r.FirstSample), spec.Samples[50]);
    EXPECT_EQ(tr4.Samples.at(r.FirstSample).UncompressedSize, spec.UncompressedSizes[50]);

    SaveLevel(tr4, dir / "copied.tr4", 4);
    EXPECT_TRUE(Load(dir / "copied.tr4") == tr4);
}

TEST_F(Tr5Transfer, CopyFromALayoutOfAnotherShapeIsRefused) {
    fx::Spec tr3Spec;
    tr3Spec.Kind = 3;
    tr3Spec.SoundMap.assign(370, -1);
    tr3Spec.SoundMap[0] = 0;
    tr3Spec.Details = {{0, 200, 10, 255, 0, 1 << 2}};
    const TR2_Nivel tr3 = LoadSpec(tr3Spec, dir, "level.tr2");
    const TR2_Nivel before = level;
    try {
        CopySlot(tr3, 0, level, 0);
        ADD_FAILURE() << "copied";
    } catch (const ESoundError& e) {
        EXPECT_STREQ(e.what(),
                     "El nivel de origen es TR3 y el de destino TR5: solo se copian sonidos "
                     "entre niveles de la misma versión, o entre TR4 y TR5");
    }
    EXPECT_TRUE(level == before);
}

// An export read back into its own level changes nothing; into a TR5 level without
// sound it gives every slot its sound back. A TR4 export does not go into a TR5 level:
// the same slot numbers name other sounds there.
TEST_F(Tr5Transfer, ExportAndImportBetweenTr5Levels) {
    const std::string folder = dir / "sounds";
    ExportResult e = ExportSounds(level, {}, folder);
    EXPECT_EQ(e.Slots, 40u);
    const SoundsFile file = ReadSoundsFile(folder + "/" + SoundsJsonName);
    EXPECT_EQ(file.Layout.Value, "TR5");
    ASSERT_TRUE(file.MapLength);
    EXPECT_EQ(file.MapLength->Value, 450);

    const TR2_Nivel before = level;
    ImportResult same = ImportSounds(level, folder);
    EXPECT_TRUE(same.Changed.empty());
    EXPECT_EQ(same.Unchanged.size(), 40u);
    EXPECT_TRUE(level == before);

    fx::Spec silent = fx::TypicalTR5();
    silent.SoundMap.clear();
    silent.Details.clear();
    silent.Samples.clear();
    silent.UncompressedSizes.clear();
    TR2_Nivel other = LoadSpec(silent, dir, "silent.trc");
    ImportResult r = ImportSounds(other, folder);
    EXPECT_EQ(r.Changed.size(), 40u);
    const SoundLayout& layout = SoundLayoutOf(level);
    for (std::size_t slot = 0; slot < 450; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        ASSERT_EQ(level.SoundMap[slot] == -1, other.SoundMap[slot] == -1);
        if (level.SoundMap[slot] == -1) continue;
        const TR2_SoundDetail& a = *SlotEntry(level, static_cast<std::int32_t>(slot));
        const TR2_SoundDetail& b = *SlotEntry(other, static_cast<std::int32_t>(slot));
        EXPECT_EQ(VolumePercent(layout, a), VolumePercent(layout, b));
        EXPECT_EQ(ChancePercent(layout, a), ChancePercent(layout, b));
        EXPECT_EQ(std::tie(a.Radius, a.Pitch), std::tie(b.Radius, b.Pitch));
        constexpr std::uint16_t four = FlagLoop | FlagRadio | FlagPitch | FlagVariable;
        EXPECT_EQ(a.Flags & four, b.Flags & four);
        ASSERT_EQ(SampleCount(a), SampleCount(b));
        for (int k = 0; k < SampleCount(a); ++k)
            EXPECT_EQ(SampleBytes(level, static_cast<std::size_t>(a.Sample + k)),
                      SampleBytes(other, static_cast<std::size_t>(b.Sample + k)));
    }
    SaveLevel(other, dir / "imported.trc", 5);
    EXPECT_TRUE(Load(dir / "imported.trc") == other);

    TR2_Nivel tr4 = LoadSpec(fx::TypicalTR4(), dir, "level.tr4");
    ExportSounds(tr4, {}, dir / "tr4sounds");
    try {
        ImportSounds(level, dir / "tr4sounds");
        ADD_FAILURE() << "imported";
    } catch (const ESoundError& err) {
        EXPECT_NE(
            std::string(err.what()).find("la carpeta describe un nivel TR4 y este nivel es TR5"),
            std::string::npos)
            << err.what();
    }
    EXPECT_TRUE(level == before);
}

}  // namespace
