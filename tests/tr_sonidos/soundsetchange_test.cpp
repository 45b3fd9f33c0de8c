// Changes to a level's sound set taken back and made again: every kind of change, on the
// layouts that keep samples in records (TR4), in one block (TR1) or in MAIN.SFX (TR3), comes
// back to exactly the level before and after; a change keeps only what differs, and the
// samples it gives back are the very bytes the level had, not copies.
#include "tr_sonidos/soundsetchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "fixtures/fixtures.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer/transfer.h"

namespace {

Block BlockOf(const fx::Bytes& b) {
    return Block(b.data(), b.size());
}

// Samples of 8 to 20 KB, so that one sample is a small part of all of them.
std::vector<fx::Bytes> Wavs(std::uint8_t seed) {
    std::vector<fx::Bytes> w;
    for (int i = 0; i < 8; ++i)
        w.push_back(fx::Wav(4000 + 700 * i, 22050, static_cast<std::uint8_t>(seed + i)));
    return w;
}

// Slot 0: samples 0-1; slot 1: samples 2-4; slot 5: sample 5; slot 7 shares slot 1's
// record; the last slot: samples 6-7. Other slots empty.
fx::Spec LevelSpec(int kind, std::uint8_t seed = 1) {
    fx::Spec s;
    s.Kind = kind;
    const int slots = kind == 1 ? SlotCountTR1 : SlotCount;
    s.SoundMap.assign(std::size_t(slots), -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[5] = 2;
    s.SoundMap[7] = 1;
    s.SoundMap[std::size_t(slots - 1)] = 3;
    s.Details = {{0, 200, 10, 255, 0, 2 << 2},
                 {2, 128, 8, 100, 12, (3 << 2) | FlagLoop},
                 {5, 255, 20, 50, 0, (1 << 2) | FlagPitch},
                 {6, 64, 5, 0, 3, (2 << 2) | FlagVariable}};
    if (kind == 3)
        s.SampleIndices = std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7};
    else
        s.Samples = Wavs(seed);
    return s;
}

// The MAIN.SFX of the TR3 levels: Wavs(1) as its images.
TMainSfx& GameSfx() {
    static fx::TempDir dir;
    static TMainSfx sfx = [] {
        fx::WriteFile(dir / "MAIN.SFX", fx::MainSfx(Wavs(1)));
        return TMainSfx::Load(dir / "MAIN.SFX");
    }();
    return sfx;
}

TR2_Nivel Load(const fx::TempDir& dir, const fx::Spec& spec, const std::string& name) {
    fx::WriteFile(dir / name, fx::Build(spec).Bytes);
    TR2_Nivel level;
    EXPECT_EQ(LoadLevel(level, dir / name), LoadDone);
    return level;
}

struct Case {
    const char* Name;
    int Kind;
    std::function<void(TR2_Nivel& level, const TR2_Nivel& other)> Change;
    // At most this many bytes besides the change's own bookkeeping (8 KB), or -1 when
    // the change must hold nothing but that.
    std::ptrdiff_t SampleBytes;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.Name;
}

constexpr std::size_t kBookkeeping = 8192;

std::ptrdiff_t SampleSize(const TR2_Nivel& level, std::size_t i) {
    return std::ptrdiff_t(SamplesOf(level)->Read(i).size());
}

const Case kCases[] = {
    {"TR4EditOneRecord", 4, [](TR2_Nivel& l, const TR2_Nivel&) { l.SoundDetails[1].Volume = 3; },
     -1},
    {"TR1EditOneRecord", 1,
     [](TR2_Nivel& l, const TR2_Nivel&) { l.SoundDetails[1].Flags ^= FlagRadio; }, -1},
    {"TR3EditOneRecord", 3, [](TR2_Nivel& l, const TR2_Nivel&) { l.SoundDetails[3].Chance = 1; },
     -1},
    {"TR4SilenceAll", 4, [](TR2_Nivel& l, const TR2_Nivel&) { SilenceAll(l); }, -1},
    {"TR1SilenceAll", 1, [](TR2_Nivel& l, const TR2_Nivel&) { SilenceAll(l); }, -1},
    {"TR4AddToEmptySlot", 4,
     [](TR2_Nivel& l, const TR2_Nivel&) { AddWavToSlot(l, 9, BlockOf(fx::Wav(900, 22050, 77))); },
     -1},
    {"TR4AddBehindSlotSamples", 4,
     [](TR2_Nivel& l, const TR2_Nivel&) { AddWavToSlot(l, 1, BlockOf(fx::Wav(900, 22050, 77))); },
     -1},
    {"TR1AddBehindSlotSamples", 1,
     [](TR2_Nivel& l, const TR2_Nivel&) { AddWavToSlot(l, 0, BlockOf(fx::Wav(900, 22050, 77))); },
     -1},
    // A replacement keeps the replaced sample, and nothing of the others.
    {"TR4ReplaceSample", 4,
     [](TR2_Nivel& l, const TR2_Nivel&) { ReplaceSample(l, BlockOf(fx::Wav(900, 22050, 77)), 3); },
     6000 * 2},
    {"TR1ReplaceSample", 1,
     [](TR2_Nivel& l, const TR2_Nivel&) { ReplaceSample(l, BlockOf(fx::Wav(900, 22050, 77)), 3); },
     6100 * 2},
    {"TR4RemoveSample", 4, [](TR2_Nivel& l, const TR2_Nivel&) { SamplesOf(l)->Remove(4); },
     6800 * 2},
    {"TR1RemoveSample", 1, [](TR2_Nivel& l, const TR2_Nivel&) { SamplesOf(l)->Remove(4); },
     6800 * 2},
    // A copy replaces the target's one sample with the source slot's three, through a
    // work copy of the whole sound set.
    {"TR4CopySlotFromOtherLevel", 4, [](TR2_Nivel& l, const TR2_Nivel& o) { CopySlot(o, 1, l, 5); },
     7600 * 2},
    {"TR1CopySlotFromOtherLevel", 1, [](TR2_Nivel& l, const TR2_Nivel& o) { CopySlot(o, 1, l, 5); },
     7600 * 2},
    // TR3: the samples are images of MAIN.SFX, which keeps them: a step holds numbers only.
    {"TR3CopySlotFromLevelOfTheGame", 3,
     [](TR2_Nivel& l, const TR2_Nivel& o) { CopySlot(o, 1, l, 5, {}, &GameSfx(), &GameSfx()); },
     -1},
    {"TR3AddThroughMainSfx", 3,
     [](TR2_Nivel& l, const TR2_Nivel&) {
         AddWavToSlot(l, 1, BlockOf(fx::Wav(900, 22050, 77)), &GameSfx());
     },
     -1},
    // Two changes far apart: the first record and the last sample.
    {"TR4EditAndReplaceFarApart", 4,
     [](TR2_Nivel& l, const TR2_Nivel&) {
         l.SoundDetails[0].Radius = 99;
         ReplaceSample(l, BlockOf(fx::Wav(900, 22050, 77)), 7);
     },
     8900 * 2},
};

class SoundSetChangeCase : public testing::TestWithParam<Case> {};

TEST_P(SoundSetChangeCase, UndoAndRedoGiveBackEachSideExactly) {
    const Case& c = GetParam();
    fx::TempDir dir;
    TR2_Nivel level = Load(dir, LevelSpec(c.Kind), "level");
    const TR2_Nivel other = Load(dir, LevelSpec(c.Kind, 40), "other");
    const TR2_Nivel original = level;

    const SoundSet before = SoundSet::Of(level);
    c.Change(level, other);
    const TR2_Nivel changed = level;
    SoundSetChange change(before, level);
    ASSERT_FALSE(change.Empty());

    const std::size_t held = change.HeldBytes();
    EXPECT_LE(held, kBookkeeping + std::size_t(std::max<std::ptrdiff_t>(c.SampleBytes, 0)));

    for (int round = 0; round < 2; ++round) {
        change.Undo(level);
        ASSERT_TRUE(level == original) << "round " << round;
        change.Redo(level);
        ASSERT_TRUE(level == changed) << "round " << round;
    }
    change.Undo(level);
    // The samples given back are the ones the level had, not copies of them.
    ASSERT_EQ(level.Samples.size(), original.Samples.size());
    for (std::size_t i = 0; i < level.Samples.size(); ++i)
        EXPECT_TRUE(level.Samples[i].Data.SameBytes(original.Samples[i].Data)) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Changes, SoundSetChangeCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// One kept sample against all: a replacement in a level of eight samples keeps about one
// sample's bytes, whichever way the layout stores them.
TEST(SoundSetChange, KeepsOnlyTheReplacedSample) {
    for (int kind : {1, 4}) {
        fx::TempDir dir;
        TR2_Nivel level = Load(dir, LevelSpec(kind), "level");
        const std::ptrdiff_t replaced = SampleSize(level, 3);
        std::ptrdiff_t all = 0;
        for (std::size_t i = 0; i < 8; ++i) all += SampleSize(level, i);
        const SoundSet before = SoundSet::Of(level);
        ReplaceSample(level, BlockOf(fx::Wav(900, 22050, 77)), 3);
        const SoundSetChange change(before, level);
        EXPECT_GE(std::ptrdiff_t(change.HeldBytes()), replaced / 2) << "kind " << kind;
        EXPECT_LE(std::ptrdiff_t(change.HeldBytes()), replaced + 1024) << "kind " << kind;
        EXPECT_LT(std::ptrdiff_t(change.HeldBytes()) * 4, all) << "kind " << kind;
    }
}

TEST(SoundSetChange, NothingChangedIsEmpty) {
    fx::TempDir dir;
    TR2_Nivel level = Load(dir, LevelSpec(4), "level");
    const SoundSet before = SoundSet::Of(level);
    level.SoundDetails[0].Volume = level.SoundDetails[0].Volume;  // the same value again
    // Fields outside the sound set are not its business.
    level.NumRooms = 7;
    EXPECT_TRUE(SoundSetChange(before, level).Empty());
}

// A copy of the sound set shares the samples with the level.
TEST(SoundSetChange, SnapshotSharesSamples) {
    fx::TempDir dir;
    const TR2_Nivel tr4 = Load(dir, LevelSpec(4), "tr4");
    const TR2_Nivel tr1 = Load(dir, LevelSpec(1), "tr1");
    const SoundSet a = SoundSet::Of(tr4), b = SoundSet::Of(tr1);
    ASSERT_EQ(a.Samples.size(), 8u);
    for (std::size_t i = 0; i < a.Samples.size(); ++i)
        EXPECT_EQ(a.Samples[i].Data.data(), tr4.Samples[i].Data.data());
    EXPECT_EQ(b.RawSamples.data(), tr1.RawSamples.data());
}

// Undo twice, or undo on a level that no longer holds the change, is refused and changes
// nothing.
TEST(SoundSetChange, RefusesALevelNotInItsState) {
    fx::TempDir dir;
    TR2_Nivel level = Load(dir, LevelSpec(4), "level");
    const SoundSet before = SoundSet::Of(level);
    AddWavToSlot(level, 9, BlockOf(fx::Wav(900, 22050, 77)));
    SoundSetChange change(before, level);
    change.Undo(level);
    const TR2_Nivel undone = level;
    EXPECT_THROW(change.Undo(level), std::logic_error);
    EXPECT_TRUE(level == undone);

    change.Redo(level);
    TR2_Nivel shorter = level;
    shorter.Samples.resize(2);
    shorter.SoundDetails.resize(1);
    const TR2_Nivel kept = shorter;
    EXPECT_THROW(change.Undo(shorter), std::logic_error);
    EXPECT_TRUE(shorter == kept);
}

}  // namespace
