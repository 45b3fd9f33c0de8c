// The sound operations on TR5 levels. Edits are checked against the file the fixture
// builder lays out from the edited description: everything after the texture chunks of a
// TR5 file (the level data and the samples) is uncompressed, so the saved bytes must be
// those exactly. Copies between TR4 and TR5 levels, whose records and samples have one
// shape, and export and import between TR5 levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/exceptions.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/soundsjson.h"
#include "tr_sonidos/tr_sonidos.h"
#include "tr_sonidos/transfer.h"

namespace {

using Bytes = fx::Bytes;

TR2_Nivel Load(const std::string& path) {
    TR2_Nivel level;
    EXPECT_EQ(LoadLevel(level, path), LoadDone);
    return level;
}

TR2_Nivel LoadSpec(const fx::Spec& spec, const fx::TempDir& dir, const std::string& name) {
    fx::WriteFile(dir / name, fx::Build(spec).Bytes);
    return Load(dir / name);
}

std::uint32_t U32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                      b.at(at + 3) << 24);
}

// A TR5 file's bytes after its three texture chunks, and the chunks' contents.
struct Tr5Parts {
    std::vector<Bytes> Chunks;
    Bytes Rest;
};
Tr5Parts Split(const Bytes& file) {
    Tr5Parts p;
    std::size_t at = 10;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t stored = U32(file, at + 4);
        p.Chunks.push_back(
            fx::Inflate(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                              file.begin() + static_cast<std::ptrdiff_t>(at + 8 + stored))));
        at += 8 + stored;
    }
    p.Rest.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    return p;
}

// Saves the level and checks the file against the one the fixtures build from expected;
// returns the level read back from it.
TR2_Nivel ExpectSavedAs(TR2_Nivel& level, const fx::Spec& expected, const fx::TempDir& dir) {
    const std::string path = dir / "saved.trc";
    SaveLevel(level, path, level.FormatKind);
    const Tr5Parts got = Split(fx::ReadFile(path)), want = Split(fx::Build(expected).Bytes);
    EXPECT_TRUE(got.Chunks == want.Chunks) << "the texture chunks' contents differ";
    EXPECT_TRUE(got.Rest == want.Rest) << "the bytes after the chunks differ";
    TR2_Nivel again = Load(path);
    EXPECT_TRUE(again == level);
    return again;
}

fx::Bytes SampleBytes(const TR2_Nivel& l, std::size_t i) {
    return Bytes(l.Samples.at(i).Data.begin(), l.Samples.at(i).Data.end());
}

class Tr5Sounds : public ::testing::Test {
  protected:
    fx::TempDir dir;
    fx::Spec spec = fx::TypicalTR5();
    TR2_Nivel level = LoadSpec(spec, dir, "level.trc");
};

TEST_F(Tr5Sounds, MeanWhatTr4RecordsMean) {
    const SoundLayout& layout = SoundLayoutOf(level);
    EXPECT_STREQ(layout.Name, "TR5");
    EXPECT_EQ(layout.ValueBits, 8);
    EXPECT_TRUE(layout.HasRadius);
    EXPECT_TRUE(layout.HasPitch);
    EXPECT_EQ(layout.Samples, SampleHome::Records);
    EXPECT_STREQ(layout.NamesFile, "SFX_TR5.txt");
    EXPECT_EQ(SlotsInFile(level), 450);
    // Record 1: volume byte 97 is 38 %, chance 0.
    EXPECT_EQ(VolumePercent(layout, level.SoundDetails[1]), ByteToPercent(97));
    EXPECT_EQ(ChancePercent(layout, level.SoundDetails[3]), ByteToPercent(43));
    auto store = SamplesOf(level);
    EXPECT_TRUE(store->Writable());
    EXPECT_EQ(store->Count(), spec.Samples.size());
}

// Add (to a slot with samples and to an empty one), replace, a detail edit and mute: each
// shows in the saved file exactly where the fixtures put it, and nothing else moves.
TEST_F(Tr5Sounds, EditsAreSavedAndNothingElseChanges) {
    const Bytes added = fx::Wav(100, 22050, 40), fresh = fx::Wav(30, 11025, 41),
                replacement = fx::Wav(200, 22050, 42);
    fx::WriteFile(dir / "added.wav", added);
    fx::WriteFile(dir / "fresh.wav", fresh);
    fx::WriteFile(dir / "replacement.wav", replacement);
    auto size = [](const Bytes& b) { return static_cast<std::uint32_t>(b.size()); };

    // Slot 4 has record 4, samples 5 to 7: the new one goes in at 8.
    ASSERT_EQ(level.SoundMap[4], 4);
    AddWavToSlot(level, 4, dir / "added.wav");
    // Empty slot 19: a new record at the end, its sample after the last.
    ASSERT_EQ(level.SoundMap[19], -1);
    AddWavToSlot(level, 19, dir / "fresh.wav");
    ReplaceSample(level, dir / "replacement.wav", 0);
    // Slot 449 shares record 25 with slot 68.
    ASSERT_EQ(level.SoundMap[449], 25);
    ApplyDetailChanges(
        SoundLayoutOf(level), level.SoundDetails[25],
        {.VolumePercent = 70, .ChancePercent = 30, .Radius = 33, .Loop = true, .Variable = false});

    fx::Spec expected = spec;
    expected.Samples.insert(expected.Samples.begin() + 8, added);
    expected.SampleUncompressedSizes.insert(expected.SampleUncompressedSizes.begin() + 8,
                                            size(added));
    expected.Details[4].Flags =
        static_cast<std::uint16_t>((expected.Details[4].Flags & ~0xFC) | (4 << 2));
    for (std::size_t r = 5; r < expected.Details.size(); ++r) expected.Details[r].Sample += 1;
    expected.Samples.push_back(fresh);
    expected.SampleUncompressedSizes.push_back(size(fresh));
    expected.Details.push_back({61, 0, 0, 0, 0, 0x0400 | (1 << 2)});
    expected.SoundMap[19] = 35;
    expected.Samples[0] = replacement;
    expected.SampleUncompressedSizes[0] = size(replacement);
    fx::Detail& d = expected.Details[25];
    d.Volume = PercentToByte(70);
    d.Chance = PercentToByte(30);
    d.Radius = 33;
    d.Flags = static_cast<std::uint16_t>((d.Flags | FlagLoop) & ~FlagVariable);
    {
        SCOPED_TRACE("after add, replace and an edit");
        ExpectSavedAs(level, expected, dir);
    }

    EXPECT_EQ(SilenceAll(level), 36u);
    for (fx::Detail& e : expected.Details) e.Volume = 0;
    {
        SCOPED_TRACE("after mute");
        ExpectSavedAs(level, expected, dir);
    }
}

TEST_F(Tr5Sounds, ExtractWritesTheSampleAsStored) {
    ExtractSample(SampleImage(level, 7), dir / "seven");
    EXPECT_EQ(fx::ReadFile(dir / "seven.wav"), spec.Samples[7]);
    ExtractSample(SampleForExtract(level, 59), dir / "last.wav");
    EXPECT_EQ(fx::ReadFile(dir / "last.wav"), spec.Samples[59]);
}

// TR4 and TR5 records and samples have one shape: a slot's sound copies either way, the
// record byte for byte but its Sample, the samples byte for byte.
TEST_F(Tr5Sounds, CopiesBetweenTr4AndTr5Levels) {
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
        expected.SampleUncompressedSizes.push_back(
            static_cast<std::uint32_t>(tr4Spec.Samples[k].size()));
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
    SaveLevel(tr4, dir / "copied.tr4", 4);
    EXPECT_TRUE(Load(dir / "copied.tr4") == tr4);
}

TEST_F(Tr5Sounds, CopyFromALayoutOfAnotherShapeIsRefused) {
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
TEST_F(Tr5Sounds, ExportAndImportBetweenTr5Levels) {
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
    silent.SampleUncompressedSizes.clear();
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
