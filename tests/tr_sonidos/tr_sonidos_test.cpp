// The sound slot operations on levels built in memory: adding a WAV file to an empty slot,
// behind a slot's samples in the middle and at the end; replacing and extracting samples
// byte for byte; the extension rule of ExtractSample; playing a slot; the refusals that
// keep a damaged or sample-less level from being read or written outside its arrays; and
// the percentage conversions.
#include "tr_sonidos/tr_sonidos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "fixtures/recorders.h"
#include "platform/exceptions.h"
#include "platform/platform.h"
#include "zfiles/zfiles.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// File contents for a sample: a RIFF-like head and a recognisable body. The operations
// never parse them, so they need not be a playable WAV.
Bytes WavBytes(std::size_t n, std::uint8_t seed) {
    Bytes b = {'R', 'I', 'F', 'F'};
    for (std::size_t i = 0; b.size() < n; ++i)
        b.push_back(static_cast<std::uint8_t>(seed + i * 31));
    b.resize(n);
    return b;
}

TR4_Sample SampleOf(const Bytes& data) {
    TR4_Sample s;
    s.UncompressedSize = s.CompressedSize = static_cast<std::uint32_t>(data.size());
    s.Data = Block(data.data(), data.size());
    return s;
}

// Sample i of a built level: its own bytes and length, so that moves are visible.
TR4_Sample NumberedSample(int i) {
    Bytes b = {'S', static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    b.resize(3 + static_cast<std::size_t>(i % 5), static_cast<std::uint8_t>(i));
    return SampleOf(b);
}

TR2_SoundDetail Entry(std::int16_t first, int count, std::uint16_t otherFlags = 0,
                      std::uint8_t seed = 0) {
    TR2_SoundDetail d;
    d.Sample = first;
    d.Volume = seed;
    d.Radius = static_cast<std::uint8_t>(seed + 1);
    d.Chance = static_cast<std::uint8_t>(seed + 2);
    d.Pitch = static_cast<std::uint8_t>(seed + 3);
    d.Flags = static_cast<std::uint16_t>(otherFlags | (count << 2));
    return d;
}

// A TR4 level with numSamples numbered samples, the given entries, and slot -> entry as
// given by map (every other slot empty).
TR2_Nivel MakeLevel(int numSamples, std::vector<TR2_SoundDetail> details,
                    std::vector<std::pair<int, std::int16_t>> map) {
    TR2_Nivel level;
    level.FormatKind = 4;
    level.VersionTag = TagTR4;
    level.SoundMap.assign(SlotCount, -1);
    for (auto [slot, e] : map) level.SoundMap[static_cast<std::size_t>(slot)] = e;
    level.NumSoundDetails = static_cast<std::uint32_t>(details.size());
    level.SoundDetails = std::move(details);
    level.NumSamples = static_cast<std::uint32_t>(numSamples);
    for (int i = 0; i < numSamples; ++i) level.Samples.push_back(NumberedSample(i));
    level.NumSampleIndices = 2;
    level.SampleIndices = Block(Bytes{1, 2, 3, 4, 5, 6, 7, 8}.data(), 8);
    return level;
}

// 40 entries over 300 samples: entry k has samples 7k.. and is the entry of slot 9k.
TR2_Nivel Level40x300() {
    std::vector<TR2_SoundDetail> details;
    std::vector<std::pair<int, std::int16_t>> map;
    for (int k = 0; k < 40; ++k) {
        details.push_back(Entry(static_cast<std::int16_t>(7 * k), k < 39 ? 7 : 300 - 7 * 39,
                                k % 2 ? FlagLoop : FlagPitch, static_cast<std::uint8_t>(k)));
        map.emplace_back(9 * k, static_cast<std::int16_t>(k));
    }
    return MakeLevel(300, details, map);
}

// Five entries over 100 samples, in array order; slot 7 -> entry 2 (samples 10 and 11).
// Entry 5 has no samples and points back to sample 0.
TR2_Nivel Level100(std::uint16_t flagsOfEntry2 = FlagLoop | FlagClearedOnAdd | FlagPitch) {
    return MakeLevel(
        100,
        {Entry(0, 4, 0, 10), Entry(4, 6, FlagRadio, 20), Entry(10, 2, flagsOfEntry2, 30),
         Entry(12, 30, FlagVariable, 40), Entry(42, 58, 0, 50), Entry(0, 0, 0, 60)},
        {{0, 0}, {3, 1}, {7, 2}, {8, 3}, {200, 4}, {369, 5}, {300, 2}});
}

// The level operator== compares every field; these spell out where a difference lies.
void ExpectSameSoundSet(const TR2_Nivel& a, const TR2_Nivel& b) {
    EXPECT_EQ(a.SoundMap, b.SoundMap);
    EXPECT_EQ(a.NumSoundDetails, b.NumSoundDetails);
    ASSERT_EQ(a.SoundDetails.size(), b.SoundDetails.size());
    for (std::size_t i = 0; i < a.SoundDetails.size(); ++i)
        EXPECT_TRUE(a.SoundDetails[i] == b.SoundDetails[i])
            << "entry " << i << ": Sample " << a.SoundDetails[i].Sample << " vs "
            << b.SoundDetails[i].Sample << ", Flags 0x" << std::hex << a.SoundDetails[i].Flags
            << " vs 0x" << b.SoundDetails[i].Flags;
    EXPECT_EQ(a.NumSamples, b.NumSamples);
    ASSERT_EQ(a.Samples.size(), b.Samples.size());
    for (std::size_t i = 0; i < a.Samples.size(); ++i)
        EXPECT_TRUE(a.Samples[i] == b.Samples[i]) << "sample " << i;
    EXPECT_TRUE(a == b) << "a field outside the sound set differs";
}

// ---------------------------------------------------------------------------------------
// AddWavToSlot

TEST(AddWavToSlot, EmptySlotGetsANewEntryThenASecondSample) {
    fx::TempDir dir;
    Bytes first = WavBytes(57, 1), second = WavBytes(1000, 2);
    fx::WriteFile(dir / "a.wav", first);
    fx::WriteFile(dir / "b.wav", second);
    TR2_Nivel level = Level40x300();
    ASSERT_EQ(level.SoundMap[100], -1);
    TR2_Nivel expected = level;

    AddWavToSlot(level, 100, dir / "a.wav");
    expected.SoundMap[100] = 40;
    // A record the game plays: volume 255, chance 0 (every time), radius 9 (10 blocks).
    const TR2_SoundDetail created{300, 255, 9, 0, 0, 0x0404};
    expected.SoundDetails.push_back(created);
    expected.NumSoundDetails = 41;
    expected.Samples.push_back(SampleOf(first));
    expected.NumSamples = 301;
    ExpectSameSoundSet(level, expected);

    AddWavToSlot(level, 100, dir / "b.wav");
    expected.SoundDetails[40].Flags = 0x0408;
    expected.Samples.push_back(SampleOf(second));
    expected.NumSamples = 302;
    ExpectSameSoundSet(level, expected);

    EXPECT_EQ(fx::ReadFile(dir / "a.wav"), first);
    EXPECT_EQ(fx::ReadFile(dir / "b.wav"), second);
}

// Behind entry 2's last sample: the samples above move up, the entries after it are
// renumbered (whatever their Sample), and its Flags keep every bit but 0x0100.
TEST(AddWavToSlot, InsertsInTheMiddleAndRenumbersTheEntriesAfter) {
    const std::pair<std::uint16_t, std::uint16_t> flags[] = {
        {0x2109, 0x200D},  // loop, 0x0100, pitch, count 2 -> count 3, 0x0100 cleared
        {0xFF0B, 0xFE0F},  // every kept bit set
        {0x0008, 0x000C},
        {0x440A, 0x440E},  // radio, user-defined, variable
    };
    for (auto [before, after] : flags) {
        SCOPED_TRACE(testing::Message() << "Flags 0x" << std::hex << before);
        fx::TempDir dir;
        Bytes wav = WavBytes(300, 9);
        fx::WriteFile(dir / "x.wav", wav);
        TR2_Nivel level = Level100(static_cast<std::uint16_t>(before));
        TR2_Nivel expected = level;
        AddWavToSlot(level, 7, dir / "x.wav");

        expected.Samples.insert(expected.Samples.begin() + 12, SampleOf(wav));
        expected.NumSamples = 101;
        expected.SoundDetails[2].Flags = after;
        expected.SoundDetails[3].Sample = 13;
        expected.SoundDetails[4].Sample = 43;
        // Entry 5 follows entry 2 in the array but names sample 0, before the new one: it
        // keeps its Sample.
        ExpectSameSoundSet(level, expected);
        // The moved samples are the old 12 to 99.
        EXPECT_TRUE(level.Samples[13] == NumberedSample(12));
        EXPECT_TRUE(level.Samples[100] == NumberedSample(99));
    }
}

TEST(AddWavToSlot, SlotWithTheLastSamplesAppendsAndMovesNothing) {
    fx::TempDir dir;
    Bytes wav = WavBytes(80, 3);
    fx::WriteFile(dir / "x.wav", wav);
    TR2_Nivel level = MakeLevel(5, {Entry(0, 3, 0, 1), Entry(3, 2, FlagLoop, 2)}, {{4, 0}, {6, 1}});
    TR2_Nivel expected = level;
    AddWavToSlot(level, 6, dir / "x.wav");
    expected.Samples.push_back(SampleOf(wav));
    expected.NumSamples = 6;
    expected.SoundDetails[1].Flags = FlagLoop | (3 << 2);
    ExpectSameSoundSet(level, expected);
}

TEST(AddWavToSlot, WrappedFileEntersUnwrappedAndStaysOnDisk) {
    fx::TempDir dir;
    Bytes wav = WavBytes(5000, 4);
    Bytes onDisk = fx::ZlibContainer(wav);
    fx::WriteFile(dir / "z.wav", onDisk);
    TR2_Nivel level = Level100();
    AddWavToSlot(level, 7, dir / "z.wav");
    EXPECT_TRUE(level.Samples[12] == SampleOf(wav));
    EXPECT_EQ(fx::ReadFile(dir / "z.wav"), onDisk);
}

// An image in memory goes in exactly as the same bytes read from a file do.
TEST(AddWavToSlot, ImageInMemoryActsAsTheFile) {
    fx::TempDir dir;
    Bytes wav = WavBytes(3000, 8);
    fx::WriteFile(dir / "a.wav", wav);
    for (std::int32_t slot : {7, 2}) {  // a slot with samples, and an empty one
        TR2_Nivel fromFile = Level100(), fromImage = Level100();
        AddWavToSlot(fromFile, slot, dir / "a.wav");
        AddWavToSlot(fromImage, slot, Block(wav.data(), wav.size()));
        ExpectSameSoundSet(fromImage, fromFile);
        EXPECT_FALSE(fromImage == Level100()) << slot;
    }
    TR2_Nivel replaced = Level100();
    ReplaceSample(replaced, Block(wav.data(), wav.size()), 11);
    EXPECT_TRUE(replaced.Samples[11] == SampleOf(wav));
}

// ---------------------------------------------------------------------------------------
// ReplaceSample and ExtractSample

TEST(ReplaceSample, PutsTheFileInPlaceByteForByte) {
    fx::TempDir dir;
    Bytes raw = WavBytes(777, 5), inner = WavBytes(4096, 6);
    Bytes wrapped = fx::ZlibContainer(inner);
    fx::WriteFile(dir / "raw.wav", raw);
    fx::WriteFile(dir / "wrapped.wav", wrapped);
    TR2_Nivel level = Level100();
    TR2_Nivel expected = level;

    ReplaceSample(level, dir / "raw.wav", 11);
    expected.Samples[11] = SampleOf(raw);
    ExpectSameSoundSet(level, expected);

    ReplaceSample(level, dir / "wrapped.wav", 99);
    expected.Samples[99] = SampleOf(inner);
    ExpectSameSoundSet(level, expected);

    EXPECT_EQ(fx::ReadFile(dir / "raw.wav"), raw);
    EXPECT_EQ(fx::ReadFile(dir / "wrapped.wav"), wrapped);
}

TEST(ExtractSample, WritesExactlyTheSampleAndGivesBackAnAddedFile) {
    fx::TempDir dir;
    Bytes wav = WavBytes(1234, 7);
    fx::WriteFile(dir / "in.wav", wav);
    fx::WriteFile(dir / "out.wav", WavBytes(50000, 8));  // longer than what replaces it
    TR2_Nivel level = Level100();
    AddWavToSlot(level, 3, dir / "in.wav");  // entry 1: becomes sample 10
    const TR2_Nivel after = level;
    ExtractSample(SampleForExtract(level, 10), dir / "out.wav");
    EXPECT_EQ(fx::ReadFile(dir / "out.wav"), wav);
    EXPECT_TRUE(level == after);

    // A wrapped file goes in unwrapped and comes out raw.
    fx::WriteFile(dir / "z.wav", fx::ZlibContainer(wav));
    ReplaceSample(level, dir / "z.wav", 0);
    ExtractSample(SampleForExtract(level, 0), dir / "z-out.wav");
    EXPECT_EQ(fx::ReadFile(dir / "z-out.wav"), wav);

    // An empty sample gives an empty file.
    ExtractSample(TR4_Sample{}, dir / "empty.wav");
    EXPECT_TRUE(fx::ReadFile(dir / "empty.wav").empty());
    EXPECT_TRUE(fs::exists(dir / "empty.wav"));

    // A WAV file of 0 bytes is taken like any other: added as an empty sample, extracted
    // as an empty file, and kept through a save and a load.
    fx::WriteFile(dir / "zero.wav", {});
    AddWavToSlot(level, 100, dir / "zero.wav");  // an empty slot: appended last
    const TR4_Sample& added = level.Samples.back();
    EXPECT_EQ(added.CompressedSize, 0u);
    EXPECT_EQ(added.UncompressedSize, 0u);
    ExtractSample(SampleForExtract(level, static_cast<std::int32_t>(level.NumSamples) - 1),
                  dir / "zero-out.wav");
    EXPECT_TRUE(fs::exists(dir / "zero-out.wav"));
    EXPECT_TRUE(fx::ReadFile(dir / "zero-out.wav").empty());
    SaveLevel(level, dir / "level.tr4", 4);
    TR2_Nivel again;
    ASSERT_EQ(LoadLevel(again, dir / "level.tr4"), LoadDone);
    EXPECT_EQ(again.Samples, level.Samples);
    EXPECT_EQ(again.SoundMap, level.SoundMap);
}

// ".wav" is added when the last part of the name (after the last "/", "\" or ":") has no
// ".". On this system "\" and ":" are ordinary characters of a file name, so such names
// are single files in the folder.
TEST(ExtractSample, AddsWavOnlyWhenTheNameHasNoExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"gun", "gun.wav"},
        {"gun.WAV", "gun.WAV"},
        {"gun.", "gun."},
        {"gun.raw", "gun.raw"},
        {"my.dir/gun", "my.dir/gun.wav"},
        {"my.dir/gun.x", "my.dir/gun.x"},
        {"my.dir\\gun", "my.dir\\gun.wav"},
        {"a\\b.c", "a\\b.c"},
        {"my.dir:gun", "my.dir:gun.wav"},
        {"x:y.z", "x:y.z"},
    };
    TR4_Sample sample = NumberedSample(3);
    for (const auto& [given, written] : cases) {
        fx::TempDir dir;
        fs::create_directory(dir / "my.dir");
        ExtractSample(sample, dir / given);
        EXPECT_EQ(dir.FilesBelow(), std::set<std::string>{written}) << given;
        EXPECT_EQ(fx::ReadFile(dir / written), Bytes(sample.Data.begin(), sample.Data.end()))
            << given;
    }
}

// ---------------------------------------------------------------------------------------
// PlaySlot, with recording player and message box.

class Recorders : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetSoundPlayer(&player);
        platform::SetMessageBox(&box);
    }
    void TearDown() override {
        platform::SetSoundPlayer(nullptr);
        platform::SetMessageBox(nullptr);
    }
    static Bytes BytesOf(const TR4_Sample& s) { return Bytes(s.Data.begin(), s.Data.end()); }

    fx::RecordingPlayer player;
    fx::RecordingBox box;
};

using PlaySlotTest = Recorders;

TEST_F(PlaySlotTest, PlaysTheSlotsSamplesInOrderAndSkipsAFailure) {
    TR2_Nivel level =
        MakeLevel(305, {Entry(0, 2), Entry(300, 3), Entry(303, 2)}, {{10, 0}, {11, 1}, {12, 2}});
    player.Unplayable = {1};
    PlaySlot(level, 11);
    EXPECT_EQ(player.Played,
              (std::vector<Bytes>{BytesOf(level.Samples[300]), BytesOf(level.Samples[301]),
                                  BytesOf(level.Samples[302])}));
    EXPECT_TRUE(box.Calls.empty());
}

TEST_F(PlaySlotTest, EmptySlotShowsAMessageAndCountZeroDoesNothing) {
    TR2_Nivel level = MakeLevel(3, {Entry(1, 0, FlagLoop)}, {{5, 0}});
    PlaySlot(level, 4);
    EXPECT_EQ(box.Calls, (std::vector<fx::BoxCall>{{"Slot vacio sin sonido", "Error", MB_OK}}));
    EXPECT_TRUE(player.Played.empty());
    box.Calls.clear();
    PlaySlot(level, 5);
    EXPECT_TRUE(box.Calls.empty());
    EXPECT_TRUE(player.Played.empty());
}

// One sample alone: the one at the place asked for, and the place told before it plays.
TEST_F(PlaySlotTest, PlaysOneSampleOfTheSlotAlone) {
    TR2_Nivel level =
        MakeLevel(305, {Entry(0, 2), Entry(300, 3), Entry(303, 2)}, {{10, 0}, {11, 1}, {12, 2}});
    std::vector<int> told;
    const PlayResult r =
        PlaySlotSample(level, 11, 1, nullptr, [&](int place) { told.push_back(place); });
    EXPECT_EQ(player.Played, (std::vector<Bytes>{BytesOf(level.Samples[301])}));
    EXPECT_EQ(told, (std::vector<int>{1}));
    EXPECT_EQ(r.Played, 1);
    for (std::int32_t place : {-1, 3})
        EXPECT_THROW(PlaySlotSample(level, 11, place), ESoundError) << place;
    EXPECT_THROW(PlaySlotSample(level, 4, 0), ESoundError);  // empty slot
    EXPECT_EQ(player.Played.size(), 1u);
    EXPECT_TRUE(box.Calls.empty());
}

// What a play tells its caller: how many samples sounded, the first reason a sample failed,
// and whether the user stopped it, so that the window speaks up only when nothing sounded
// for a reason it can name.
TEST_F(PlaySlotTest, TellsWhatPlayedAndTheFirstFailure) {
    TR2_Nivel level = MakeLevel(305, {Entry(300, 3)}, {{11, 0}});
    struct Case {
        const char* name;
        std::set<std::size_t> unplayable, stopped;
        int played;
        std::string firstFailure;
        bool nothingPlayed;
    };
    const Case cases[] = {
        {"all play", {}, {}, 3, "", false},
        {"the middle fails", {1}, {}, 2, "la llamada 1 falló", false},
        {"all fail", {0, 1, 2}, {}, 0, "la llamada 0 falló", true},
        {"the first fails, then stopped", {0}, {1, 2}, 0, "la llamada 0 falló", false},
    };
    for (const Case& c : cases) {
        player.Played.clear();
        player.Unplayable = c.unplayable;
        player.Stopped = c.stopped;
        std::vector<int> told;
        const PlayResult r =
            PlaySlot(level, 11, nullptr, [&](int place) { told.push_back(place); });
        EXPECT_EQ(told, (std::vector<int>{0, 1, 2})) << c.name;
        EXPECT_EQ(r.Played, c.played) << c.name;
        EXPECT_EQ(r.FirstFailure, c.firstFailure) << c.name;
        EXPECT_EQ(r.Stopped, !c.stopped.empty()) << c.name;
        EXPECT_EQ(r.NothingPlayed(), c.nothingPlayed) << c.name;
    }
}

// ---------------------------------------------------------------------------------------
// Refusals: indexes that reach outside the arrays, a full entry, a level without samples.
// Each leaves the level exactly as it was, plays nothing and shows nothing.

using Refusals = Recorders;

TEST_F(Refusals, RefusedOperationsChangeNothing) {
    fx::TempDir dir;
    std::string wav = dir / "ok.wav";
    fx::WriteFile(wav, WavBytes(64, 1));
    using Change = std::function<void(TR2_Nivel&)>;
    using Op = std::function<void(TR2_Nivel&)>;
    const Change none = [](TR2_Nivel&) {};
    const Change mapPastEntries = [](TR2_Nivel& l) { l.SoundMap[7] = 6; };
    const Change mapNegative = [](TR2_Nivel& l) { l.SoundMap[7] = -2; };
    const Change rangePastEnd = [](TR2_Nivel& l) { l.SoundDetails[2].Sample = 99; };
    const Change negativeFirst = [](TR2_Nivel& l) { l.SoundDetails[2].Sample = -1; };
    const Change full = [](TR2_Nivel& l) { l.SoundDetails[2].Flags = FlagLoop | (63 << 2); };
    const Change tr3 = [](TR2_Nivel& l) { l.FormatKind = 3; };
    const Change noKind = [](TR2_Nivel& l) { l.FormatKind = 0; };
    const Op add7 = [&](TR2_Nivel& l) { AddWavToSlot(l, 7, wav); };
    const Op play7 = [](TR2_Nivel& l) { PlaySlot(l, 7); };
    const Op extract = [](TR2_Nivel& l) { (void)SampleForExtract(l, 0); };
    struct Case {
        const char* name;
        Change change;
        Op op;
    };
    const Case cases[] = {
        {"add to slot 370", none, [&](TR2_Nivel& l) { AddWavToSlot(l, 370, wav); }},
        {"add to slot -1", none, [&](TR2_Nivel& l) { AddWavToSlot(l, -1, wav); }},
        {"play slot 370", none, [](TR2_Nivel& l) { PlaySlot(l, 370); }},
        {"play slot -1", none, [](TR2_Nivel& l) { PlaySlot(l, -1); }},
        {"add, map value past the entries", mapPastEntries, add7},
        {"play, map value past the entries", mapPastEntries, play7},
        {"add, map value -2", mapNegative, add7},
        {"play, map value -2", mapNegative, play7},
        {"replace sample NumSamples", none, [&](TR2_Nivel& l) { ReplaceSample(l, wav, 100); }},
        {"replace sample -1", none, [&](TR2_Nivel& l) { ReplaceSample(l, wav, -1); }},
        {"extract sample NumSamples", none, [](TR2_Nivel& l) { (void)SampleForExtract(l, 100); }},
        {"extract sample -1", none, [](TR2_Nivel& l) { (void)SampleForExtract(l, -1); }},
        {"add, range past NumSamples", rangePastEnd, add7},
        {"play, range past NumSamples", rangePastEnd, play7},
        {"add, first sample negative", negativeFirst, add7},
        {"play, first sample negative", negativeFirst, play7},
        {"add to an entry of 63 samples", full, add7},
        {"TR3: add to a slot with an entry", tr3, add7},
        {"TR3: add to an empty slot", tr3, [&](TR2_Nivel& l) { AddWavToSlot(l, 1, wav); }},
        {"TR3: replace", tr3, [&](TR2_Nivel& l) { ReplaceSample(l, wav, 0); }},
        {"TR3: extract", tr3, extract},
        {"TR3: play", tr3, play7},
        {"no level: add", noKind, [&](TR2_Nivel& l) { AddWavToSlot(l, 1, wav); }},
        {"no level: play", noKind, play7},
    };
    for (const Case& c : cases) {
        TR2_Nivel level = Level100();
        c.change(level);
        const TR2_Nivel before = level;
        try {
            c.op(level);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const ESoundError& e) {
            EXPECT_STRNE(e.what(), "") << c.name;
        }
        EXPECT_TRUE(level == before) << c.name;
        EXPECT_TRUE(player.Played.empty()) << c.name;
        EXPECT_TRUE(box.Calls.empty()) << c.name;
    }
}

// A file that cannot be read ends the operation before the level changes.
TEST(AddWavToSlot, UnreadableFileChangesNothing) {
    fx::TempDir dir;
    Bytes damaged = fx::ZlibContainer(WavBytes(500, 1));
    damaged[20] ^= 0xFF;
    fx::WriteFile(dir / "damaged.wav", damaged);
    for (bool replace : {false, true}) {
        TR2_Nivel level = Level100();
        const TR2_Nivel before = level;
        auto run = [&](const std::string& name) {
            if (replace)
                ReplaceSample(level, name, 3);
            else
                AddWavToSlot(level, 7, name);
        };
        try {
            run(dir / "missing.wav");
            ADD_FAILURE() << "missing file accepted";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "File not found");
        }
        EXPECT_THROW(run(dir / "damaged.wav"), EDecompressionError);
        EXPECT_TRUE(level == before) << (replace ? "replace" : "add");
    }
}

// ---------------------------------------------------------------------------------------
// Percentages

TEST(Percent, ConversionTables) {
    // Wider integers reach PercentToByte as their low 8 bits.
    const std::pair<int, int> toByte[] = {
        {0, 0},     {1, 3},   {10, 26},  {30, 76},   {50, 128},  {70, 178}, {99, 252},
        {100, 255}, {101, 2}, {110, 24}, {200, 254}, {255, 138}, {-1, 138}, {300, 112},
    };
    for (auto [p, b] : toByte)
        EXPECT_EQ(PercentToByte(static_cast<std::uint8_t>(p)), b) << "p = " << p;
    const std::pair<int, int> toPercent[] = {
        {0, 0}, {1, 0}, {2, 1}, {127, 50}, {128, 50}, {200, 78}, {254, 100}, {255, 100},
    };
    for (auto [b, p] : toPercent)
        EXPECT_EQ(ByteToPercent(static_cast<std::uint8_t>(b)), p) << "b = " << b;
}

TEST(Percent, RoundTrips) {
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(ByteToPercent(PercentToByte(static_cast<std::uint8_t>(p))), p) << p;
    int kept = 0;
    for (int b = 0; b <= 255; ++b) {
        std::uint8_t back = PercentToByte(ByteToPercent(static_cast<std::uint8_t>(b)));
        kept += back == b;
        // Whatever comes back is the byte of a percentage, and shows the same percentage.
        EXPECT_EQ(ByteToPercent(back), ByteToPercent(static_cast<std::uint8_t>(b))) << b;
    }
    EXPECT_EQ(kept, 101);
    EXPECT_EQ(PercentToByte(ByteToPercent(200)), 199);
    for (int b = 0; b <= 255; ++b) EXPECT_LE(ByteToPercent(static_cast<std::uint8_t>(b)), 100);
}

}  // namespace
