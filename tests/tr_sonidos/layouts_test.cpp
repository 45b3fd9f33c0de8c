// What a sound record means in each layout, on level files built by the fixtures: TR1 and
// TR2 records hold a 16-bit volume and chance (full scale 32767) where TR3, TR4 and TR5
// hold a byte volume, radius, byte chance and pitch. Reading as percentages, edits, refused
// values and mute are checked on the bytes of the saved file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/exceptions.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

// Record 0: the bytes 00 7F FF 7F, that is volume 0x7F00 and chance 0x7FFF in TR1/TR2,
// volume 0, radius 127, chance 255, pitch 127 in TR3 to TR5. Record 1: 5E C9 10 00, volume
// 0xC95E (outside the engine's range) in TR1/TR2. Slot 0 -> record 0, slot 2 -> record 1.
fx::Spec Sounds(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(kind == 1 ? SlotCountTR1 : SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[2] = 1;
    s.Details = {{0, 0x00, 0x7F, 0xFF, 0x7F, (1 << 2) | FlagLoop},
                 {1, 0x5E, 0xC9, 0x10, 0x00, (1 << 2) | FlagPitch | 0x0800}};
    if (kind == 1 || kind >= 4) s.Samples = {fx::Wav8(40), fx::Wav8(41)};
    return s;
}

TR2_Nivel Load(const fx::Spec& spec) {
    fx::TempDir dir;
    fx::WriteFile(dir / "level", fx::Build(spec).Bytes);
    TR2_Nivel level;
    EXPECT_EQ(LoadLevel(level, dir / "level"), LoadDone);
    EXPECT_EQ(level.FormatKind, spec.Kind);
    return level;
}

// The saved level is the file the fixtures build from expected: byte for byte for TR1 to
// TR3; for TR4 and TR5, whose chunks the writer compresses anew, as read back.
void ExpectSavedAs(TR2_Nivel& level, const fx::Spec& expected) {
    fx::TempDir dir;
    SaveLevel(level, dir / "saved", level.FormatKind);
    const fx::Bytes want = fx::Build(expected).Bytes;
    if (expected.Kind < 4) {
        EXPECT_TRUE(fx::ReadFile(dir / "saved") == want) << "kind " << expected.Kind;
        return;
    }
    fx::WriteFile(dir / "want", want);
    TR2_Nivel saved, wanted;
    ASSERT_EQ(LoadLevel(saved, dir / "saved"), LoadDone);
    ASSERT_EQ(LoadLevel(wanted, dir / "want"), LoadDone);
    EXPECT_TRUE(saved == wanted);
}

void SetBytes(fx::Detail& d, int volume, int chance) {
    d.Volume = static_cast<std::uint8_t>(volume);
    d.Radius = static_cast<std::uint8_t>(volume >> 8);
    d.Chance = static_cast<std::uint8_t>(chance);
    d.Pitch = static_cast<std::uint8_t>(chance >> 8);
}

TEST(SoundMeaning, PercentagesAsEachLayoutReadsTheRecord) {
    struct Case {
        int kind;
        int volume0, chance0, volume1;  // percentages of records 0 and 1
        bool radius;
    };
    const Case cases[] = {
        {1, 99, 100, 157, false},                         // 0x7F00, 0x7FFF, 0xC95E of 0x7FFF
        {2, 99, 100, 157, false}, {3, 0, 100, 37, true},  // bytes 0, 255, 0x5E of 255
        {4, 0, 100, 37, true},    {5, 0, 100, 37, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        TR2_Nivel level = Load(Sounds(c.kind));
        const SoundLayout& layout = SoundLayoutOf(level);
        EXPECT_EQ(VolumePercent(layout, level.SoundDetails[0]), c.volume0);
        EXPECT_EQ(ChancePercent(layout, level.SoundDetails[0]), c.chance0);
        EXPECT_EQ(VolumePercent(layout, level.SoundDetails[1]), c.volume1);
        EXPECT_EQ(layout.HasRadius, c.radius);
        EXPECT_EQ(RangeOf(layout, SoundField::Radius).Exists, c.radius);
    }
}

TEST(SoundMeaning, MuteSetsTheWholeVolumeToZero) {
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        TR2_Nivel level = Load(Sounds(kind));
        EXPECT_EQ(SilenceAll(level), 2u);
        fx::Spec expected = Sounds(kind);
        for (fx::Detail& d : expected.Details) {
            d.Volume = 0;
            if (kind <= 2) d.Radius = 0;  // the high byte of a 16-bit volume
        }
        ExpectSavedAs(level, expected);
    }
}

// Percentages are stored as the layout's values; every other byte of the record stays.
TEST(SoundMeaning, EditsStoreTheLayoutsValues) {
    struct Case {
        int kind;
        DetailChanges changes;
        int volume, chance;  // stored values (16-bit for TR1, TR2)
        int radius;          // -1: unchanged
    };
    const Case cases[] = {
        {1, {.VolumePercent = 50, .ChancePercent = 100}, 16384, 32767, -1},
        {1, {.VolumePercent = 0, .ChancePercent = 1}, 0, 328, -1},
        {2, {.VolumePercent = 37, .ChancePercent = 0}, 12124, 0, -1},
        {2, {.VolumePercent = 100, .ChancePercent = 99}, 32767, 32439, -1},
        {3, {.VolumePercent = 50, .ChancePercent = 100, .Radius = 201}, 128, 255, 201},
        {4, {.VolumePercent = 37, .ChancePercent = 10, .Radius = 0}, 94, 26, 0},
        {4, {.VolumePercent = 100, .ChancePercent = 0, .Radius = 255}, 255, 0, 255},
        {5, {.VolumePercent = 37, .ChancePercent = 10, .Radius = 7}, 94, 26, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " volume " << *c.changes.VolumePercent);
        TR2_Nivel level = Load(Sounds(c.kind));
        DetailChanges changes = c.changes;
        changes.Loop = false;
        changes.Variable = true;
        ApplyDetailChanges(SoundLayoutOf(level), level.SoundDetails[1], changes);
        fx::Spec expected = Sounds(c.kind);
        fx::Detail& d = expected.Details[1];
        if (c.kind <= 2) {
            SetBytes(d, c.volume, c.chance);
        } else {
            d.Volume = static_cast<std::uint8_t>(c.volume);
            d.Chance = static_cast<std::uint8_t>(c.chance);
            d.Radius = static_cast<std::uint8_t>(c.radius);
        }
        d.Flags |= FlagVariable;
        ExpectSavedAs(level, expected);
    }
}

TEST(SoundMeaning, AppliedUnchangedPercentagesRoundTrip) {
    // A 16-bit value shown as a percentage and stored back settles at once: a second pass
    // changes nothing.
    for (int kind : {1, 2}) {
        TR2_Nivel level = Load(Sounds(kind));
        const SoundLayout& layout = SoundLayoutOf(level);
        TR2_SoundDetail& d = level.SoundDetails[0];
        DetailChanges same{.VolumePercent = VolumePercent(layout, d),
                           .ChancePercent = ChancePercent(layout, d)};
        ApplyDetailChanges(layout, d, same);
        EXPECT_EQ(VolumeValue(layout, d), PercentToWord(99));
        EXPECT_EQ(ChanceValue(layout, d), 32767);
        const TR2_SoundDetail once = d;
        ApplyDetailChanges(
            layout, d,
            {.VolumePercent = VolumePercent(layout, d), .ChancePercent = ChancePercent(layout, d)});
        EXPECT_TRUE(d == once);
    }
}

// A value outside its range, or a radius for a layout without one, stores nothing at all,
// whichever field it is in.
TEST(SoundMeaning, RefusedValuesStoreNothing) {
    struct Case {
        int kind;
        DetailChanges changes;
        SoundField refused;
        const char* warning;
    };
    const Case cases[] = {
        {4,
         {.VolumePercent = 101, .Loop = false},
         SoundField::Volume,
         "El valor de Volume debe estar entre 0 y 100"},
        {4,
         {.VolumePercent = 50, .ChancePercent = -1, .Radius = 9},
         SoundField::Chance,
         "El valor de Chance debe estar entre 0 y 100"},
        {3,
         {.VolumePercent = 50, .ChancePercent = 5, .Radius = 256, .Pitch = true},
         SoundField::Radius,
         "El valor de Radio debe estar entre 0 y 255"},
        {4, {.Radius = -1}, SoundField::Radius, "El valor de Radio debe estar entre 0 y 255"},
        {5,
         {.VolumePercent = 50, .ChancePercent = 101},
         SoundField::Chance,
         "El valor de Chance debe estar entre 0 y 100"},
        {1,
         {.VolumePercent = 50, .Radius = 0},
         SoundField::Radius,
         "Los niveles TR1 no tienen Radio: su volumen y su chance son de 16 bits"},
        {2,
         {.VolumePercent = 200, .ChancePercent = 300},
         SoundField::Volume,
         "El valor de Volume debe estar entre 0 y 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ": " << c.warning);
        TR2_Nivel level = Load(Sounds(c.kind));
        const SoundLayout& layout = SoundLayoutOf(level);
        auto refused = FirstRefusedField(layout, c.changes);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->Field, c.refused);
        EXPECT_EQ(RangeWarning(layout, *refused), c.warning);
        const TR2_Nivel before = level;
        try {
            ApplyDetailChanges(layout, level.SoundDetails[0], c.changes);
            ADD_FAILURE() << "stored";
        } catch (const ESoundError& e) {
            EXPECT_STREQ(e.what(), c.warning);
        }
        EXPECT_TRUE(level == before);
    }
}

TEST(Percent, SixteenBitConversions) {
    // 50 % is the only tie (16383.5); it goes to the even 16384, as the byte conversion
    // takes ties to even.
    const std::pair<int, int> toWord[] = {{0, 0},      {1, 328},    {10, 3277},
                                          {50, 16384}, {99, 32439}, {100, 32767}};
    for (auto [p, w] : toWord)
        EXPECT_EQ(PercentToWord(static_cast<std::uint8_t>(p)), w) << "p = " << p;
    const std::pair<int, int> toPercent[] = {{0, 0},       {163, 0},      {164, 1},
                                             {16383, 50},  {16384, 50},   {0x7F00, 99},
                                             {32767, 100}, {0xC95E, 157}, {65535, 200}};
    for (auto [w, p] : toPercent)
        EXPECT_EQ(WordToPercent(static_cast<std::uint16_t>(w)), p) << "w = " << w;
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(WordToPercent(PercentToWord(static_cast<std::uint8_t>(p))), p) << p;
    int ties = 0;
    for (int p = 0; p <= 100; ++p) ties += (p * 32767) % 100 == 50;
    EXPECT_EQ(ties, 1);
}

}  // namespace
