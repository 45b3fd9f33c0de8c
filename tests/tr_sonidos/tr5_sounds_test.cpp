// The sound operations on TR5 levels. Edits are checked against the file the fixture
// builder lays out from the edited description: everything after the texture chunks of a
// TR5 file (the level data and the samples) is uncompressed, so the saved bytes must be
// those exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "fixtures/tr5_checks.h"
#include "platform/exceptions.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using Bytes = fx::Bytes;

using fx::ExpectSavedAs;
using fx::LoadSpec;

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
    expected.UncompressedSizes.insert(expected.UncompressedSizes.begin() + 8, size(added));
    expected.Details[4].Flags =
        static_cast<std::uint16_t>((expected.Details[4].Flags & ~0xFC) | (4 << 2));
    for (std::size_t r = 5; r < expected.Details.size(); ++r) expected.Details[r].Sample += 1;
    expected.Samples.push_back(fresh);
    expected.UncompressedSizes.push_back(size(fresh));
    expected.Details.push_back({61, 255, 9, 0, 0, 0x0400 | (1 << 2)});
    expected.SoundMap[19] = 35;
    expected.Samples[0] = replacement;
    expected.UncompressedSizes[0] = size(replacement);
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

// lake.trc, a real TR5 level without sounds: a WAV added to an empty slot, as quenvar-cli
// add does it, is saved after the level data and read back; the level data up to the sound
// map stays byte for byte.
TEST(Tr5RealLevel, ASoundAddedToLakeIsSavedAndReadBack) {
    fx::TempDir dir;
    const std::string path = fx::RealLevelCopy("lake.trc", dir);
    const fx::TR5Parts before = fx::SplitTR5(fx::ReadFile(path));
    TR2_Nivel level = fx::LoadOrFail(path);
    ASSERT_EQ(level.FormatKind, 5);
    ASSERT_EQ(level.SoundMap[108], -1);
    const Bytes wav = fx::Wav(300, 22050, 7);
    AddWavToSlot(level, 108, Block(wav.data(), wav.size()));
    SaveLevel(level, path, level.FormatKind);

    const TR2_Nivel again = fx::LoadOrFail(path);
    EXPECT_TRUE(again == level);
    for (int slot = 0; slot < 450; ++slot)
        EXPECT_EQ(again.SoundMap.at(static_cast<std::size_t>(slot)), slot == 108 ? 0 : -1) << slot;
    ASSERT_EQ(again.SoundDetails.size(), 1u);
    EXPECT_EQ(again.SoundDetails[0].Sample, 0);
    EXPECT_EQ(SampleCount(again.SoundDetails[0]), 1);
    ASSERT_EQ(SamplesOf(again)->Count(), 1u);
    const auto stored = SamplesOf(again)->Read(0);
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), wav);

    // After the chunks: LaraType to the two sizes, the level data up to its sound map (two
    // bytes each of 450 slots, after which come the empty records, the empty sample
    // indices and the trailer), then the one sample record as the file's last bytes.
    const fx::TR5Parts after = fx::SplitTR5(fx::ReadFile(path));
    EXPECT_TRUE(after.Chunks == before.Chunks);
    const std::size_t mapEnd = before.Rest.size() - 4 - 6 - 4 - 4;
    const std::size_t unchanged = mapEnd - 450 * 2;
    ASSERT_GT(after.Rest.size(), unchanged + wav.size());
    EXPECT_TRUE(std::equal(before.Rest.begin(), before.Rest.begin() + 32, after.Rest.begin()));
    EXPECT_TRUE(std::equal(before.Rest.begin() + 40,
                           before.Rest.begin() + static_cast<std::ptrdiff_t>(unchanged),
                           after.Rest.begin() + 40))
        << "the level data before the sound map changed";
    EXPECT_TRUE(std::equal(wav.begin(), wav.end(), after.Rest.end() - wav.size()));
    EXPECT_EQ(Bytes(after.Rest.end() - static_cast<std::ptrdiff_t>(wav.size()) - 12,
                    after.Rest.end() - static_cast<std::ptrdiff_t>(wav.size()) - 8),
              (Bytes{1, 0, 0, 0}))
        << "NumSamples";
}

}  // namespace
