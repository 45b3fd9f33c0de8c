// A TR4 level edited with the sound operations, saved and loaded again: the edits are
// there and every other byte is as before. The expected file is laid out by the fixture
// builder from the same description with the edits applied by hand, so the writer is
// checked against bytes it did not produce.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "fixtures/fixtures.h"
#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace {

fx::Bytes BytesOf(const Block& b) {
    return fx::Bytes(b.begin(), b.end());
}

void ExpectSoundSet(const TR2_Nivel& level, const fx::Spec& spec) {
    EXPECT_EQ(level.SoundMap, spec.SoundMap);
    ASSERT_EQ(level.NumSoundDetails, spec.Details.size());
    ASSERT_EQ(level.SoundDetails.size(), spec.Details.size());
    for (std::size_t i = 0; i < spec.Details.size(); ++i) {
        const TR2_SoundDetail& d = level.SoundDetails[i];
        const fx::Detail& e = spec.Details[i];
        EXPECT_EQ(d.Sample, e.Sample) << "entry " << i;
        EXPECT_EQ(d.Volume, e.Volume) << "entry " << i;
        EXPECT_EQ(d.Radius, e.Radius) << "entry " << i;
        EXPECT_EQ(d.Chance, e.Chance) << "entry " << i;
        EXPECT_EQ(d.Pitch, e.Pitch) << "entry " << i;
        EXPECT_EQ(d.Flags, e.Flags) << "entry " << i;
    }
    ASSERT_EQ(level.NumSamples, spec.Samples.size());
    ASSERT_EQ(level.Samples.size(), spec.Samples.size());
    for (std::size_t i = 0; i < spec.Samples.size(); ++i) {
        EXPECT_EQ(BytesOf(level.Samples[i].Data), spec.Samples[i]) << "sample " << i;
        EXPECT_EQ(level.Samples[i].CompressedSize, spec.Samples[i].size()) << "sample " << i;
        EXPECT_EQ(level.Samples[i].UncompressedSize, spec.Samples[i].size()) << "sample " << i;
    }
}

// Saves, loads the result into a fresh level and checks it against the builder's file
// for the expected description.
TR2_Nivel SaveAndReload(TR2_Nivel& level, const std::string& path, const fx::Spec& expected) {
    SaveLevel(level, path, 4);
    TR2_Nivel loaded;
    EXPECT_EQ(LoadLevel(loaded, path), LoadDone);
    ExpectSoundSet(loaded, expected);
    fx::Built built = fx::Build(expected);
    EXPECT_TRUE(BytesOf(SerializeLevelData(loaded, 4)) == built.LevelData)
        << "the level data differs beyond the sound set";
    EXPECT_TRUE(fx::ReadFile(path) == built.Bytes) << "the saved file differs";
    return loaded;
}

TEST(EditAndSave, EditsSurviveAndNothingElseChanges) {
    fx::TempDir dir;
    fx::Spec spec = fx::TypicalTR4();
    fx::WriteFile(dir / "level.tr4", fx::Build(spec).Bytes);
    TR2_Nivel level;
    ASSERT_EQ(LoadLevel(level, dir / "level.tr4"), LoadDone);
    ExpectSoundSet(level, spec);

    const fx::Bytes added = fx::Wav(100, 22050, 40), fresh = fx::Wav(30, 11025, 41),
                    replacement = fx::Wav(200, 8000, 42);
    fx::WriteFile(dir / "added.wav", added);
    fx::WriteFile(dir / "fresh.wav", fresh);
    fx::WriteFile(dir / "replacement.wav", replacement);

    // Slot 1 (entry 1, samples 1 to 3) gets a fourth sample; empty slot 200 a new entry;
    // sample 0 is replaced; slot 5's entry gets new values.
    AddWavToSlot(level, 1, dir / "added.wav");
    AddWavToSlot(level, 200, dir / "fresh.wav");
    ReplaceSample(level, dir / "replacement.wav", 0);
    TR2_SoundDetail& slot5 = level.SoundDetails[static_cast<std::size_t>(level.SoundMap[5])];
    slot5.Volume = PercentToByte(70);
    slot5.Chance = PercentToByte(30);
    slot5.Radius = 33;
    slot5.Flags = static_cast<std::uint16_t>((slot5.Flags & ~(FlagPitch | FlagVariable)) |
                                             FlagLoop | FlagRadio | FlagVariable);

    fx::Spec expected = spec;
    expected.Samples.insert(expected.Samples.begin() + 4, added);
    expected.Samples.push_back(fresh);
    expected.Samples[0] = replacement;
    expected.Details[1].Flags = (4 << 2) | 0x0001;
    expected.Details[2] = {5, 178, 33, 76, 0, (1 << 2) | 0x4000 | 0x0001 | 0x0002};
    expected.Details[3].Sample = 6;
    expected.Details[4].Sample = 7;
    expected.Details.push_back({8, 255, 9, 0, 0, 0x0404});
    expected.SoundMap[200] = 5;
    {
        SCOPED_TRACE("after add, replace and set");
        TR2_Nivel loaded = SaveAndReload(level, dir / "edited.tr4", expected);
        EXPECT_TRUE(loaded == level);
    }

    // Mute: every entry's volume to 0 %.
    for (TR2_SoundDetail& d : level.SoundDetails) d.Volume = PercentToByte(0);
    for (fx::Detail& d : expected.Details) d.Volume = 0;
    {
        SCOPED_TRACE("after mute");
        SaveAndReload(level, dir / "edited.tr4", expected);
    }
}

// Saving over a level whose write fails at any stage keeps the old file byte for byte and
// leaves no temporary file beside it.
TEST(EditAndSave, FailedSaveKeepsTheOldLevel) {
    fx::TempDir dir;
    const fx::Bytes before = fx::Build(fx::TypicalTR4()).Bytes;
    fx::WriteFile(dir / "level.tr4", before);
    fx::WriteFile(dir / "x.wav", fx::Wav(40, 22050, 9));
    TR2_Nivel level;
    ASSERT_EQ(LoadLevel(level, dir / "level.tr4"), LoadDone);
    AddWavToSlot(level, 0, dir / "x.wav");
    for (DiskStage stage :
         {DiskStage::Create, DiskStage::Write, DiskStage::Sync, DiskStage::Rename}) {
        SetDiskFaultHook([stage](DiskStage s) { return s == stage ? ENOSPC : 0; });
        EXPECT_THROW(SaveLevel(level, dir / "level.tr4", 4), EInOutError)
            << "stage " << static_cast<int>(stage);
        SetDiskFaultHook({});
        EXPECT_TRUE(fx::ReadFile(dir / "level.tr4") == before)
            << "stage " << static_cast<int>(stage);
        std::set<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"level.tr4", "x.wav"}))
            << "stage " << static_cast<int>(stage);
    }
    SaveLevel(level, dir / "level.tr4", 4);  // and without a fault it goes through
    TR2_Nivel loaded;
    ASSERT_EQ(LoadLevel(loaded, dir / "level.tr4"), LoadDone);
    EXPECT_EQ(loaded.NumSamples, 8u);
}

}  // namespace
