// Samples of TR2 and TR3 levels added, replaced and removed through the MAIN.SFX that
// every level of a game shares: a new sample is an image appended to MAIN.SFX (or the one
// already there with the same bytes), and only the level's list of image numbers changes.
// Each case saves the level with its MAIN.SFX and compares both files with what the
// fixtures build for the expected contents, byte for byte, and every slot's sounds read
// back through MAIN.SFX with the sounds it should have.
#include "tr_sonidos/mainsfx.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/exceptions.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

namespace fs = std::filesystem;
using Bytes = fx::Bytes;
using Sounds = std::map<int, std::vector<Bytes>>;  // slot -> its samples, in order

// MAIN.SFX images as real ones are, 16-bit PCM mono at 22050 Hz; W3 and W5 have the same
// length and different bytes.
std::vector<Bytes> Images() {
    std::vector<Bytes> w;
    const int frames[] = {40, 52, 30, 64, 18, 64, 26, 44};
    for (int i = 0; i < 8; ++i) w.push_back(fx::Wav(frames[i], 22050, std::uint8_t(10 + i)));
    return w;
}
// A new sound, as long as W3 and W5 but neither of them.
Bytes NewWav() {
    return fx::Wav(64, 22050, 99);
}

// A level shaped like real ones: its list of image numbers out of order and naming image
// 2 twice; records not in the order of their samples; slots 0 and 10 sharing record 0;
// sample 1 named by records 1 and 2. The record bytes are the same for both layouts (TR2
// reads volume 0x1234 and chance 0x7FFF from them).
fx::Spec Level(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[10] = 0;
    s.SoundMap[2] = 1;
    s.SoundMap[5] = 2;
    s.SoundMap[7] = 3;
    s.SoundMap[3] = 4;
    s.Details = {{3, 0x34, 0x12, 0xFF, 0x7F, (2 << 2) | FlagLoop | FlagClearedOnAdd},
                 {0, 0x00, 0x40, 0x00, 0x20, 2 << 2},
                 {1, 0x11, 0x22, 0x33, 0x44, (1 << 2) | FlagPitch},
                 {5, 0x80, 0x00, 0x01, 0x00, 3 << 2},
                 {2, 0xFF, 0xFF, 0x10, 0x00, (1 << 2) | FlagVariable}};
    s.SampleIndices = std::vector<std::uint32_t>{6, 2, 5, 0, 7, 3, 2, 4};
    return s;
}

// Every slot's sounds, read from the saved files.
Sounds SlotSounds(const std::string& levelPath) {
    TR2_Nivel level;
    TMainSfx sfx;
    EXPECT_EQ(LoadLevelWithSfx(level, sfx, levelPath), LoadDone);
    EXPECT_TRUE(sfx.Loaded()) << sfx.Problem();
    auto store = SamplesOf(std::as_const(level), &sfx);
    Sounds sounds;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const TR2_SoundDetail* d = SlotEntry(level, slot);
        if (d == nullptr) continue;
        for (int k = 0; k < SampleCount(*d); ++k) {
            const auto image = store->Read(std::size_t(d->Sample + k));
            sounds[slot].emplace_back(image.begin(), image.end());
        }
    }
    return sounds;
}

Sounds SoundsBefore() {
    const auto w = Images();
    return {{0, {w[0], w[7]}}, {10, {w[0], w[7]}},      {2, {w[6], w[2]}},
            {5, {w[2]}},       {7, {w[3], w[2], w[4]}}, {3, {w[5]}}};
}

class Game : public testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        fx::WriteFile(dir / "MAIN.SFX", fx::MainSfx(Images()));
        fx::WriteFile(levelPath, fx::Build(Level(GetParam())).Bytes);
        Open();
        ASSERT_TRUE(sfx.Loaded()) << sfx.Problem();
    }
    void Open() { ASSERT_EQ(LoadLevelWithSfx(level, sfx, levelPath), LoadDone); }
    void Save() { SaveLevelWithSfx(level, sfx, levelPath); }
    std::string Wav(const Bytes& bytes) {
        fx::WriteFile(dir / "new.wav", bytes);
        return dir / "new.wav";
    }

    fx::TempDir dir;
    const std::string levelPath = dir / "level.tr2";
    TR2_Nivel level;
    TMainSfx sfx;
};

struct EditCase {
    const char* name;
    std::function<void(TR2_Nivel&, TMainSfx&)> edit;
    std::function<void(fx::Spec&)> expected;  // the level's file, from Level()
    std::vector<Bytes> appended;              // images MAIN.SFX gains
    Sounds changed;                           // slots whose sounds change
};

std::vector<EditCase> EditCases() {
    const auto w = Images();
    const Bytes n = NewWav();
    auto flags = [](fx::Spec& s, int record, int count) {
        auto& f = s.Details[std::size_t(record)].Flags;
        f = std::uint16_t((f & ~FlagCountMask) | (count << 2));
    };
    return {
        {"add to a slot whose record another slot shares",
         [n](TR2_Nivel& l, TMainSfx& sfx) { AddWavToSlot(l, 10, Block(n.data(), n.size()), &sfx); },
         [=](fx::Spec& s) {
             s.SampleIndices = std::vector<std::uint32_t>{6, 2, 5, 0, 7, 8, 3, 2, 4};
             flags(s, 0, 3);
             s.Details[0].Flags &= ~FlagClearedOnAdd;
             s.Details[3].Sample = 6;
         },
         {n},
         {{0, {w[0], w[7], n}}, {10, {w[0], w[7], n}}}},
        {"add a WAV that MAIN.SFX holds already",
         [w](TR2_Nivel& l, TMainSfx& sfx) {
             AddWavToSlot(l, 3, Block(w[4].data(), w[4].size()), &sfx);
         },
         [=](fx::Spec& s) {
             s.SampleIndices = std::vector<std::uint32_t>{6, 2, 5, 4, 0, 7, 3, 2, 4};
             flags(s, 4, 2);
             s.Details[0].Sample = 4;
             s.Details[3].Sample = 6;
         },
         {},
         {{3, {w[5], w[4]}}}},
        {"add to an empty slot",
         [n](TR2_Nivel& l, TMainSfx& sfx) { AddWavToSlot(l, 20, Block(n.data(), n.size()), &sfx); },
         [](fx::Spec& s) {
             s.SampleIndices->push_back(8);
             s.SoundMap[20] = 5;
             const TR2_SoundDetail d = NewAudibleRecord(SoundLayoutOf(s.Kind), 8, 1);
             s.Details.push_back({d.Sample, d.Volume, d.Radius, d.Chance, d.Pitch, d.Flags});
         },
         {n},
         {{20, {n}}}},
        {"replace a sample whose image another record names too",
         [n](TR2_Nivel& l, TMainSfx& sfx) { ReplaceSample(l, Block(n.data(), n.size()), 6, &sfx); },
         [](fx::Spec& s) { (*s.SampleIndices)[6] = 8; },
         {n},
         {{7, {w[3], n, w[4]}}}},
        {"replace with a WAV that MAIN.SFX holds already",
         [w](TR2_Nivel& l, TMainSfx& sfx) {
             ReplaceSample(l, Block(w[6].data(), w[6].size()), 4, &sfx);
         },
         [](fx::Spec& s) { (*s.SampleIndices)[4] = 6; },
         {},
         {{0, {w[0], w[6]}}, {10, {w[0], w[6]}}}},
        {"remove a middle sample",
         [](TR2_Nivel& l, TMainSfx& sfx) { RemoveSampleFromSlot(l, 7, 1, &sfx); },
         [=](fx::Spec& s) {
             s.SampleIndices = std::vector<std::uint32_t>{6, 2, 5, 0, 7, 3, 4};
             flags(s, 3, 2);
         },
         {},
         {{7, {w[3], w[4]}}}},
        {"remove a last sample that another record names too",
         [](TR2_Nivel& l, TMainSfx& sfx) { RemoveSampleFromSlot(l, 2, 1, &sfx); },
         [=](fx::Spec& s) { flags(s, 1, 1); },
         {},
         {{2, {w[6]}}}},
        {"remove from a record that another slot shares",
         [](TR2_Nivel& l, TMainSfx& sfx) { RemoveSampleFromSlot(l, 0, 1, &sfx); },
         [=](fx::Spec& s) {
             s.SoundMap[0] = 5;
             s.Details.push_back(s.Details[0]);
             flags(s, 5, 1);
         },
         {},
         {{0, {w[0]}}}},
        {"remove a first sample no other record names",
         [](TR2_Nivel& l, TMainSfx& sfx) { RemoveSampleFromSlot(l, 2, 0, &sfx); },
         [=](fx::Spec& s) {
             s.SampleIndices = std::vector<std::uint32_t>{2, 5, 0, 7, 3, 2, 4};
             flags(s, 1, 1);
             s.Details[0].Sample = 2;
             s.Details[2].Sample = 0;
             s.Details[3].Sample = 4;
             s.Details[4].Sample = 1;
         },
         {},
         {{2, {w[2]}}}},
    };
}

TEST_P(Game, EachEditChangesOnlyItsSlotsAndAppendsOnlyNewImages) {
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.edit(level, sfx);
        Save();
        fx::Spec expected = Level(GetParam());
        c.expected(expected);
        EXPECT_TRUE(fx::ReadFile(levelPath) == fx::Build(expected).Bytes);
        std::vector<Bytes> images = Images();
        images.insert(images.end(), c.appended.begin(), c.appended.end());
        EXPECT_TRUE(fx::ReadFile(dir / "MAIN.SFX") == fx::MainSfx(images));
        Sounds sounds = SoundsBefore();
        for (const auto& [slot, samples] : c.changed) sounds[slot] = samples;
        EXPECT_TRUE(SlotSounds(levelPath) == sounds);
    }
}

// The level keeps the numbers the images had in memory; the file numbers only the images
// a save writes, in their order: an image appended and no longer named (taken out again,
// as an undo does) is never written, and the level on disk names the next one as the
// file numbers it.
TEST_P(Game, OnlyImagesTheSavedLevelNamesAreWritten) {
    const auto w = Images();
    const Bytes dropped = fx::Wav(12, 22050, 70), kept = fx::Wav(14, 22050, 71),
                later = fx::Wav(16, 22050, 72);
    AddWavToSlot(level, 3, Block(dropped.data(), dropped.size()), &sfx);
    RemoveSampleFromSlot(level, 3, 1, &sfx);
    AddWavToSlot(level, 5, Block(kept.data(), kept.size()), &sfx);
    EXPECT_EQ(sfx.Unwritten(), 2u);
    Save();
    EXPECT_EQ(sfx.Unwritten(), 1u);
    std::vector<Bytes> images = w;
    images.push_back(kept);
    EXPECT_TRUE(fx::ReadFile(dir / "MAIN.SFX") == fx::MainSfx(images));
    Sounds sounds = SoundsBefore();
    sounds[5] = {w[2], kept};
    EXPECT_TRUE(SlotSounds(levelPath) == sounds);

    // A second save writes the next named image behind the first; a save that names no
    // new image leaves MAIN.SFX as it is.
    AddWavToSlot(level, 20, Block(later.data(), later.size()), &sfx);
    Save();
    images.push_back(later);
    EXPECT_TRUE(fx::ReadFile(dir / "MAIN.SFX") == fx::MainSfx(images));
    sounds[20] = {later};
    EXPECT_TRUE(SlotSounds(levelPath) == sounds);
    const auto stamp = StampOf(dir / "MAIN.SFX");
    ApplyDetailChanges(SoundLayoutOf(level), level.SoundDetails[0], {.Loop = false});
    Save();
    EXPECT_EQ(StampOf(dir / "MAIN.SFX"), stamp);
    EXPECT_TRUE(SlotSounds(levelPath) == sounds);
}

// Another level of the game saved meanwhile (another window, the command line): its images
// stay and the new ones go behind them. A MAIN.SFX rewritten otherwise is not written.
TEST_P(Game, MainSfxChangedOnDiskMeanwhile) {
    const auto w = Images();
    const Bytes theirs = fx::Wav(22, 22050, 80), ours = NewWav();
    std::vector<Bytes> images = w;
    images.push_back(theirs);
    fx::WriteFile(dir / "MAIN.SFX", fx::MainSfx(images));
    AddWavToSlot(level, 20, Block(ours.data(), ours.size()), &sfx);
    Save();
    images.push_back(ours);
    EXPECT_TRUE(fx::ReadFile(dir / "MAIN.SFX") == fx::MainSfx(images));
    Sounds sounds = SoundsBefore();
    sounds[20] = {ours};
    EXPECT_TRUE(SlotSounds(levelPath) == sounds);

    const Bytes savedLevel = fx::ReadFile(levelPath);
    const Bytes rewritten = fx::MainSfx({w[1], w[0]});
    fx::WriteFile(dir / "MAIN.SFX", rewritten);
    AddWavToSlot(level, 21, Block(theirs.data(), theirs.size()), &sfx);
    const std::string why = fx::Refusal([&] { Save(); });
    EXPECT_NE(why.find(dir / "MAIN.SFX"), std::string::npos) << why;
    EXPECT_NE(why.find("cambió desde que se leyó"), std::string::npos) << why;
    EXPECT_TRUE(fx::ReadFile(dir / "MAIN.SFX") == rewritten);
    EXPECT_TRUE(fx::ReadFile(levelPath) == savedLevel);
}

// A MAIN.SFX whose last image has odd length and a pad byte after it: the new image follows
// the last image directly, as a game walking the file image by image expects.
TEST_P(Game, NewImagesFollowTheLastImageWithoutAPadByte) {
    std::vector<Bytes> images = Images();
    images.back() = fx::Wav8(33, 22050, 5);
    ASSERT_EQ(images.back().size() % 2, 1u);
    Bytes padded = fx::MainSfx(images);
    padded.push_back(0);
    fx::WriteFile(dir / "MAIN.SFX", padded);
    Open();
    const Bytes n = NewWav();
    AddWavToSlot(level, 20, Block(n.data(), n.size()), &sfx);
    Save();
    images.push_back(n);
    EXPECT_TRUE(fx::ReadFile(dir / "MAIN.SFX") == fx::MainSfx(images));
    EXPECT_EQ(SlotSounds(levelPath)[20], std::vector<Bytes>{n});
}

// What cannot go into MAIN.SFX, or a MAIN.SFX that cannot be written or read, is refused
// naming the file, with the level and both files unchanged; the level's records can still
// be edited and saved.
TEST_P(Game, RefusalsLeaveLevelAndFilesAsTheyWere) {
    const Bytes n = NewWav();
    Bytes lying = n;  // its RIFF header says two bytes more than it has
    lying[4] = std::uint8_t(lying[4] + 2);
    const std::string sfxPath = dir / "MAIN.SFX";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        Bytes wav;
        std::vector<std::string> said;  // what each refusal says, in part
    };
    const Case cases[] = {
        {"no MAIN.SFX", [&] { fs::remove(sfxPath); }, n, {MainSfxNotFound, dir.Path()}},
        {"read-only MAIN.SFX",
         [&] { ::chmod(sfxPath.c_str(), 0444); },
         n,
         {sfxPath, "no se puede escribir"}},
        {"damaged MAIN.SFX",
         [&] {
             Bytes b = fx::MainSfx(Images());
             b.resize(b.size() - 3);
             fx::WriteFile(sfxPath, b);
         },
         n,
         {sfxPath, "está dañado"}},
        {"not a WAV image",
         [] {},
         {'j', 'u', 'n', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {sfxPath, "no es WAV"}},
        {"a RIFF length that is not the image's", [] {}, lying, {sfxPath, "cabecera RIFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare();
        Open();
        const Bytes sfxBytes = fs::exists(sfxPath) ? fx::ReadFile(sfxPath) : Bytes{};
        const TR2_Nivel before = level;
        const bool wavRefused = c.wav != n;
        std::vector<std::function<void()>> ops = {
            [&] { AddWavToSlot(level, 3, Block(c.wav.data(), c.wav.size()), &sfx); },
            [&] { AddWavToSlot(level, 20, Block(c.wav.data(), c.wav.size()), &sfx); },
            [&] { ReplaceSample(level, Block(c.wav.data(), c.wav.size()), 2, &sfx); }};
        if (!wavRefused)
            ops.insert(ops.end(), {[&] { RemoveSampleFromSlot(level, 7, 1, &sfx); },
                                   [&] { RequireRoomForSample(level, 3, &sfx); },
                                   [&] { RequireWritableSamples(level, &sfx); }});
        for (const auto& op : ops) {
            const std::string why = fx::Refusal(op);
            for (const std::string& part : c.said)
                EXPECT_NE(why.find(part), std::string::npos) << why;
            EXPECT_TRUE(level == before);
        }
        EXPECT_EQ(sfx.Unwritten(), 0u);
        EXPECT_TRUE((fs::exists(sfxPath) ? fx::ReadFile(sfxPath) : Bytes{}) == sfxBytes);
        // The records still change and save; MAIN.SFX is not touched.
        ApplyDetailChanges(SoundLayoutOf(level), level.SoundDetails[1], {.VolumePercent = 25});
        Save();
        fx::Spec expected = Level(GetParam());
        // 25 %: 8192 (0x2000) in TR2's 16-bit volume, whose high byte is the radius byte;
        // 64 in TR3's volume byte.
        expected.Details[1].Volume = GetParam() == 2 ? 0x00 : 0x40;
        if (GetParam() == 2) expected.Details[1].Radius = 0x20;
        EXPECT_TRUE(fx::ReadFile(levelPath) == fx::Build(expected).Bytes);
        EXPECT_TRUE((fs::exists(sfxPath) ? fx::ReadFile(sfxPath) : Bytes{}) == sfxBytes);
        if (fs::exists(sfxPath)) ::chmod(sfxPath.c_str(), 0644);
    }
}

// A level file that cannot be written is found out before MAIN.SFX is written.
TEST_P(Game, UnwritableLevelLeavesMainSfxAlone) {
    const Bytes n = NewWav();
    AddWavToSlot(level, 20, Block(n.data(), n.size()), &sfx);
    ::chmod(levelPath.c_str(), 0444);
    EXPECT_THROW(Save(), EInOutError);
    EXPECT_TRUE(fx::ReadFile(dir / "MAIN.SFX") == fx::MainSfx(Images()));
    EXPECT_EQ(sfx.Unwritten(), 1u);
    ::chmod(levelPath.c_str(), 0644);
    Save();
    EXPECT_EQ(SlotSounds(levelPath)[20], std::vector<Bytes>{n});
}

INSTANTIATE_TEST_SUITE_P(Layouts, Game, testing::Values(2, 3),
                         [](const auto& info) { return "TR" + std::to_string(info.param); });

}  // namespace
