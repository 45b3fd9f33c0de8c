// Samples going into and out of a slot on TR1 and TR4 levels built by the fixtures: the
// records whose samples move must be exactly those that name samples at or behind the
// change, whatever their place in the record array, and no slot but the one changed may
// sound different afterwards (records shared by slots, samples shared by records).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/exceptions.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using Bytes = fx::Bytes;

// The message of what f raises, or "" when it raises nothing.
template <typename F>
std::string Refusal(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class SlotSamples : public testing::TestWithParam<int> {
  protected:
    int Kind() const { return GetParam(); }
    fx::TempDir dir;

    // Sample i of the fixtures' level: 8-bit for TR1 as its real samples are, every one of
    // its own length so that a misplaced one shows.
    Bytes Wav(int i) const {
        return Kind() == 1 ? fx::Wav8(20 + 3 * i, 22050, std::uint8_t(i + 1))
                           : fx::Wav(20 + 3 * i, 22050, std::uint8_t(i + 1));
    }

    fx::Spec Spec(const std::vector<std::pair<int, std::int16_t>>& map,
                  const std::vector<fx::Detail>& details, int samples) const {
        fx::Spec s;
        s.Kind = Kind();
        s.SoundMap.assign(Kind() == 1 ? 256 : 370, -1);
        for (auto [slot, record] : map) s.SoundMap[std::size_t(slot)] = record;
        s.Details = details;
        for (int i = 0; i < samples; ++i) s.Samples.push_back(Wav(i));
        return s;
    }

    TR2_Nivel Load(const fx::Spec& spec) {
        const std::string path = dir / "level.lvl";
        fx::WriteFile(path, fx::Build(spec).Bytes);
        TR2_Nivel level;
        EXPECT_EQ(LoadLevel(level, path), LoadDone);
        return level;
    }

    // Which sample an image is, for readable failures: i for Wav(i), -1 for `added`.
    int Which(std::span<const std::uint8_t> image, const Bytes& added = {}) const {
        const Bytes b(image.begin(), image.end());
        for (int i = 0; i < 16; ++i)
            if (b == Wav(i)) return i;
        return b == added ? -1 : -99;
    }

    // What every slot with sound plays, in order.
    std::map<std::int32_t, std::vector<int>> Sounds(const TR2_Nivel& level,
                                                    const Bytes& added = {}) const {
        std::map<std::int32_t, std::vector<int>> sounds;
        auto store = SamplesOf(level);
        for (std::int32_t s = 0; s < SlotsInFile(level); ++s)
            if (const TR2_SoundDetail* d = SlotEntry(level, s))
                for (int k = 0; k < SampleCount(*d); ++k)
                    sounds[s].push_back(Which(store->Read(std::size_t(d->Sample + k)), added));
        return sounds;
    }

    std::vector<int> Samples(const TR2_Nivel& level, const Bytes& added = {}) const {
        std::vector<int> out;
        auto store = SamplesOf(level);
        for (std::size_t i = 0; i < store->Count(); ++i)
            out.push_back(Which(store->Read(i), added));
        return out;
    }

    // The level saved and read back is the level in memory: the renumbered records and the
    // samples (TR1: the offsets into the one block) are what a file holds.
    void ExpectSavesAsItIs(TR2_Nivel& level, const Bytes& added = {}) {
        const std::string path = dir / "saved.lvl";
        SaveLevel(level, path, level.FormatKind);
        TR2_Nivel back;
        ASSERT_EQ(LoadLevel(back, path), LoadDone);
        EXPECT_EQ(back.SoundDetails, level.SoundDetails);
        EXPECT_EQ(Samples(back, added), Samples(level, added));
        EXPECT_EQ(Sounds(back, added), Sounds(level, added));
    }
};

INSTANTIATE_TEST_SUITE_P(Layouts, SlotSamples, testing::Values(1, 4),
                         [](const auto& info) { return "TR" + std::to_string(info.param); });

TEST_P(SlotSamples, AddMovesTheRecordsThatNameSamplesBehindTheNewOneWhereverTheyStand) {
    // Records out of sample order: record 1 (slot 1) names sample 2, record 2 (slot 7)
    // names sample 1, which record 0 (slots 0 and 5) uses too.
    const fx::Spec spec = Spec(
        {{0, 0}, {5, 0}, {1, 1}, {7, 2}},
        {{0, 10, 0, 10, 0, 2 << 2}, {2, 20, 0, 20, 0, (1 << 2) | 1}, {1, 30, 0, 30, 0, 1 << 2}}, 3);
    const Bytes wav = Kind() == 1 ? fx::Wav8(33, 22050, 9) : fx::Wav(33, 22050, 9);
    fx::WriteFile(dir / "new.wav", wav);
    struct Case {
        std::int32_t slot;
        std::vector<int> samples;  // the level's samples after: old indexes, -1 the new one
        std::vector<int> firsts;   // each record's Sample after
    };
    const Case cases[] = {
        {1, {0, 1, 2, -1}, {0, 2, 1}},  // behind the last sample: no record moves
        {0, {0, 1, -1, 2}, {0, 3, 1}},  // record 1 moves; record 2, later in the array, not
        {7, {0, 1, -1, 2}, {0, 3, 1}},
        {40, {0, 1, 2, -1}, {0, 2, 1, 3}},  // an empty slot: a new record at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        TR2_Nivel level = Load(spec);
        const auto before = Sounds(level);
        AddWavToSlot(level, c.slot, dir / "new.wav");

        EXPECT_EQ(Samples(level, wav), c.samples);
        std::vector<int> firsts;
        for (const TR2_SoundDetail& d : level.SoundDetails) firsts.push_back(d.Sample);
        EXPECT_EQ(firsts, c.firsts);
        // The slot's record, and so every slot that names it, has the new sample last.
        auto expected = before;
        for (std::int32_t s = 0; s < SlotsInFile(level); ++s)
            if (level.SoundMap[std::size_t(s)] == level.SoundMap[std::size_t(c.slot)])
                expected[s].push_back(-1);
        EXPECT_EQ(Sounds(level, wav), expected);
        ExpectSavesAsItIs(level, wav);
    }

    // A sample behind slot 0's would split record 1's run (samples 0 to 2): refused before
    // the file is read, the level as it was.
    TR2_Nivel level =
        Load(Spec({{0, 0}, {1, 1}}, {{0, 1, 0, 1, 0, 2 << 2}, {0, 2, 0, 2, 0, 3 << 2}}, 3));
    const TR2_Nivel before = level;
    EXPECT_EQ(Refusal([&] { RequireRoomForSample(level, 0); }),
              "No se pueden poner muestras en el lugar 2: partiría las muestras de la entrada 1 "
              "(de la 0 a la 2)");
    EXPECT_NE(Refusal([&] { AddWavToSlot(level, 0, dir / "new.wav"); }), "");
    EXPECT_TRUE(level == before);
}

TEST_P(SlotSamples, RemoveTakesOneSampleOutOfOneSlotOnly) {
    // Nine samples: record 0 (slot 10) has samples 0-2, whose 1 and 2 records 4 (slot 50)
    // and 5 (slot 60) use too; record 1 (slots 20 and 21) has 3-5, whose 5 record 2 (slot
    // 30) uses too; record 3 (slot 40) alone has 6-8.
    const fx::Spec spec = Spec({{10, 0}, {20, 1}, {21, 1}, {30, 2}, {40, 3}, {50, 4}, {60, 5}},
                               {{0, 10, 0, 10, 0, (3 << 2) | 0x0100},
                                {3, 20, 0, 20, 0, (3 << 2) | 1},
                                {5, 30, 0, 30, 0, 1 << 2},
                                {6, 40, 0, 40, 0, 3 << 2},
                                {1, 50, 0, 50, 0, 1 << 2},
                                {2, 60, 0, 60, 0, 1 << 2}},
                               9);
    struct Case {
        const char* what;
        std::int32_t slot, place;
        std::vector<int> samples;  // the level's samples after, by their old index
        std::vector<int> firsts;   // each record's Sample after
        bool removed, newEntry;
        std::size_t copied;
    };
    const Case cases[] = {
        {"first of its own", 40, 0, {0, 1, 2, 3, 4, 5, 7, 8}, {0, 3, 5, 6, 1, 2}, true, false, 0},
        {"middle of its own", 40, 1, {0, 1, 2, 3, 4, 5, 6, 8}, {0, 3, 5, 6, 1, 2}, true, false, 0},
        {"last of its own", 40, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 3, 5, 6, 1, 2}, true, false, 0},
        // Every record that names samples behind sample 0 moves down, records 4 and 5 (last
        // in the array) too.
        {"first, the records behind move",
         10,
         0,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {0, 2, 4, 5, 0, 1},
         true,
         false,
         0},
        // Sample 1 stays for record 4. Of the rest, sample 0 is record 0's alone and moves;
        // sample 2 stays for record 5, and record 0 gets a copy of it.
        {"middle, used by another record",
         10,
         1,
         {0, 2, 1, 2, 3, 4, 5, 6, 7, 8},
         {0, 4, 6, 7, 2, 3},
         false,
         false,
         1},
        // Sample 2 stays for record 5; record 0 ends before it.
        {"last, used by another record",
         10,
         2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {0, 3, 5, 6, 1, 2},
         false,
         false,
         0},
        // Slot 21 keeps record 1: slot 20 gets record 6, with copies of samples 3 and 5.
        {"middle of a shared record",
         20,
         1,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 5},
         {0, 3, 5, 6, 1, 2, 9},
         false,
         true,
         2},
        // Slot 20 keeps record 1: slot 21 gets record 6, naming samples 4 and 5 as they are.
        {"first of a shared record",
         21,
         0,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {0, 3, 5, 6, 1, 2, 4},
         false,
         true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TR2_Nivel level = Load(spec);
        const auto before = Sounds(level);
        const std::uint16_t flags = level.SoundDetails[std::size_t(level.SoundMap[c.slot])].Flags;
        const SampleRemoval r = RemoveSampleFromSlot(level, c.slot, c.place);

        EXPECT_EQ(Samples(level), c.samples);
        std::vector<int> firsts;
        for (const TR2_SoundDetail& d : level.SoundDetails) firsts.push_back(d.Sample);
        EXPECT_EQ(firsts, c.firsts);
        EXPECT_EQ(r.RemovedFromLevel, c.removed);
        EXPECT_EQ(r.NewEntry, c.newEntry);
        EXPECT_EQ(r.Copied, c.copied);
        EXPECT_EQ(r.Entry, level.SoundMap[c.slot]);
        // Its details and flags stay, with one sample fewer.
        const TR2_SoundDetail& d = level.SoundDetails[std::size_t(r.Entry)];
        EXPECT_EQ(d.Flags, flags - (1 << 2));
        EXPECT_EQ(d.Volume, spec.Details[std::size_t(spec.SoundMap[c.slot])].Volume);
        auto expected = before;
        expected[c.slot].erase(expected[c.slot].begin() + c.place);
        EXPECT_EQ(Sounds(level), expected);
        ExpectSavesAsItIs(level);
    }
    TR2_Nivel level = Load(spec);
    EXPECT_EQ(RemoveSampleFromSlot(level, 20, 1).KeptBy, std::vector<std::int32_t>{21});
}

TEST_P(SlotSamples, RemoveRefusesAndLeavesTheLevelAsItWas) {
    fx::Spec spec =
        Spec({{10, 0}, {20, 1}, {21, 1}, {30, 2}},
             {{0, 1, 0, 1, 0, 2 << 2}, {2, 2, 0, 2, 0, 3 << 2}, {5, 3, 0, 3, 0, 1 << 2}}, 6);
    TR2_Nivel level = Load(spec);
    const TR2_Nivel before = level;
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { RemoveSampleFromSlot(level, 30, 0); },
         "No se puede quitar la única muestra del slot 30: un slot con sonido tiene al menos "
         "una muestra"},
        {[&] { RemoveSampleFromSlot(level, 10, 2); },
         "El slot 10 no tiene muestra 2 (las suyas van de la 0 a la 1)"},
        {[&] { RemoveSampleFromSlot(level, 10, -1); },
         "El slot 10 no tiene muestra -1 (las suyas van de la 0 a la 1)"},
        {[&] { RemoveSampleFromSlot(level, 11, 0); },
         "El slot 11 está vacío: no tiene muestras que quitar"},
        {[&] { RemoveSampleFromSlot(level, 370, 0); }, "El slot 370 no existe (0 a 369)"},
    };
    for (const auto& [op, message] : cases) {
        EXPECT_EQ(Refusal(op), message);
        EXPECT_TRUE(level == before) << message;
    }
    // A level with every record it can have: a slot whose record is shared cannot get one
    // of its own, while a slot that alone has its record loses the sample.
    level.SoundDetails.resize(32767, level.SoundDetails[0]);
    level.NumSoundDetails = 32767;
    const TR2_Nivel full = level;
    EXPECT_EQ(Refusal([&] { RemoveSampleFromSlot(level, 20, 1); }),
              "El nivel ya tiene el máximo de entradas de sonido");
    EXPECT_TRUE(level == full);
    EXPECT_EQ(Refusal([&] { RemoveSampleFromSlot(level, 10, 0); }), "");
}

}  // namespace
