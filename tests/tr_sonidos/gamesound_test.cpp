// What the game makes of a sound record in each layout: tables of stored values and the
// loudness, chance, range, speed, playing mode and flags the engines read from them, and
// the way back from a typed chance or mode to the stored bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

// A record holding the given volume and chance as the layout stores them (16-bit values
// spread over two bytes in TR1 and TR2).
TR2_SoundDetail Record(int kind, int volume, int chance, int radius = 0, int pitch = 0,
                       std::uint16_t flags = 1 << 2) {
    TR2_SoundDetail d;
    d.Volume = static_cast<std::uint8_t>(volume);
    d.Chance = static_cast<std::uint8_t>(chance);
    if (kind <= 2) {
        d.Radius = static_cast<std::uint8_t>(volume >> 8);
        d.Pitch = static_cast<std::uint8_t>(chance >> 8);
    } else {
        d.Radius = static_cast<std::uint8_t>(radius);
        d.Pitch = static_cast<std::uint8_t>(static_cast<std::int8_t>(pitch));
    }
    d.Flags = flags;
    return d;
}

TEST(GameSound, ChanceAsTheGameDrawsIt) {
    // 0 means "always"; otherwise the engine plays when its draw of 0 .. draws-1 is at most
    // the chance, so a chance c plays (c + 1) times in draws.
    struct Case {
        int kind, chance;
        bool always;
        double probability;
        int percent;
    } cases[] = {
        {1, 0, true, 1.0, 100},           {1, 1, false, 2 / 32768.0, 1},
        {1, 16383, false, 0.5, 50},       {1, 32766, false, 32767 / 32768.0, 99},
        {1, 32767, true, 1.0, 100},       {2, 0, true, 1.0, 100},
        {2, 1, false, 2 / 32768.0, 1},    {2, 32767, true, 1.0, 100},
        {2, 40000, true, 1.0, 100},       {3, 0, true, 1.0, 100},
        {3, 1, false, 2 / 256.0, 1},      {3, 127, false, 0.5, 50},
        {3, 254, false, 255 / 256.0, 99}, {3, 255, true, 1.0, 100},
        {4, 0, true, 1.0, 100},           {4, 1, false, 2 / 256.0, 1},
        {4, 255, true, 1.0, 100},         {5, 1, false, 2 / 256.0, 1},
        {5, 191, false, 0.75, 75},        {5, 255, true, 1.0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " chance " + std::to_string(c.chance));
        const SoundLayout& layout = SoundLayoutOf(c.kind);
        const TR2_SoundDetail d = Record(c.kind, 100, c.chance);
        EXPECT_EQ(ChanceIsAlways(layout, d), c.always);
        EXPECT_DOUBLE_EQ(GameChanceOf(layout, d), c.probability);
        EXPECT_EQ(GameChancePercent(layout, d), c.percent);
        EXPECT_EQ(GameSoundOf(layout, d).Always, c.always);
    }
}

TEST(GameSound, LoudnessRangeAndSpeed) {
    // Volume to the engine's full scale of 32767: TR1/TR2 as stored, TR3 x 128, TR4/TR5 x 64.
    // Range: TR1 8 blocks and TR2 10, whatever the bytes; TR3 the radius; TR4/TR5 radius+1.
    // Speed: 1 + pitch / 128 where there is a pitch byte.
    struct Case {
        int kind, volume, radius, pitch;
        double gain;
        int range;
        double speed;
    } cases[] = {
        {1, 0, 0, 0, 0.0, 8, 1.0},
        {1, 1, 0, 0, 1 / 32767.0, 8, 1.0},
        {1, 32767, 0, 0, 1.0, 8, 1.0},
        {1, 0xC95E, 0, 0, 1.0, 8, 1.0},  // beyond the engine's scale: as loud as it goes
        {2, 16384, 0, 0, 16384 / 32767.0, 10, 1.0},
        {2, 32767, 0, 0, 1.0, 10, 1.0},
        {3, 255, 0, -128, 32640 / 32767.0, 0, 0.0},
        {3, 1, 255, 0, 128 / 32767.0, 255, 1.0},
        {3, 128, 10, 127, 16384 / 32767.0, 10, 1 + 127 / 128.0},
        {4, 255, 0, 0, 16320 / 32767.0, 1, 1.0},
        {4, 0, 255, 64, 0.0, 256, 1.5},
        {4, 128, 9, -128, 8192 / 32767.0, 10, 0.0},
        {5, 255, 255, 127, 16320 / 32767.0, 256, 1 + 127 / 128.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " volume " + std::to_string(c.volume));
        const SoundLayout& layout = SoundLayoutOf(c.kind);
        const GameSound g = GameSoundOf(layout, Record(c.kind, c.volume, 0, c.radius, c.pitch));
        EXPECT_DOUBLE_EQ(g.Gain, c.gain);
        EXPECT_EQ(g.RangeBlocks, c.range);
        EXPECT_DOUBLE_EQ(g.Speed, c.speed);
    }
}

TEST(GameSound, PlayingModeAndFlagsByLayout) {
    const PlayMode tr1[] = {PlayMode::Wait, PlayMode::Rewind, PlayMode::Loop, PlayMode::Unused};
    const PlayMode later[] = {PlayMode::Normal, PlayMode::Wait, PlayMode::Rewind, PlayMode::Loop};
    for (int kind = 1; kind <= 5; ++kind) {
        const SoundLayout& layout = SoundLayoutOf(kind);
        for (std::uint16_t bits = 0; bits < 4; ++bits) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " bits " + std::to_string(bits));
            const TR2_SoundDetail d = Record(kind, 100, 0, 0, 0, std::uint16_t((2 << 2) | bits));
            EXPECT_EQ(ModeOf(layout, d), kind == 1 ? tr1[bits] : later[bits]);
        }
        // The random flags and no panning, with the spread and drop each engine uses.
        const GameSound plain = GameSoundOf(layout, Record(kind, 100, 0));
        EXPECT_FALSE(plain.RandomPitch || plain.RandomVolume || plain.NoPanning);
        const GameSound g = GameSoundOf(
            layout,
            Record(kind, 100, 0, 0, 0, FlagPitch | FlagVariable | FlagNoPanning | (3 << 2)));
        EXPECT_TRUE(g.RandomPitch && g.RandomVolume && g.NoPanning);
        EXPECT_DOUBLE_EQ(g.PitchSpread, kind == 1 ? 0.10 : 6000 / 65536.0);
        EXPECT_DOUBLE_EQ(g.VolumeDrop, kind <= 2 ? 0.25 : 0.125);
        EXPECT_EQ(g.Choices, 3);
    }
    EXPECT_EQ(ModesOf(SoundLayoutOf(1)),
              (std::vector<PlayMode>{PlayMode::Wait, PlayMode::Rewind, PlayMode::Loop}));
    EXPECT_EQ(ModesOf(SoundLayoutOf(4)), std::vector<PlayMode>(std::begin(later), std::end(later)));
    // The engines read four bits of sample count: 17 samples in bits 2 to 7 draw from 1.
    EXPECT_EQ(GameSoundOf(SoundLayoutOf(4), Record(4, 100, 0, 0, 0, 17 << 2)).Choices, 1);
}

TEST(GameSound, TypedChanceComesBackAsItWasShown) {
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const SoundLayout& layout = SoundLayoutOf(kind);
        // Every percentage from 1 to 99 stores a chance that shows that percentage again.
        for (int p = 1; p <= 99; ++p) {
            const int stored = ChanceValueFor(layout, p, 0);
            EXPECT_NE(stored, 0) << p;
            EXPECT_EQ(GameChancePercent(layout, Record(kind, 100, stored)), p) << p;
        }
        // Applying the percentage a record shows keeps its stored chance: the game does
        // what it did before.
        const int last = layout.ChanceDraws - 1;
        for (int stored : {0, 1, 2, 3, 100, 163, 164, 200, 254, 255, 327, 16383, last - 1, last}) {
            if (stored > last) continue;
            TR2_SoundDetail d = Record(kind, 100, stored);
            const TR2_SoundDetail before = d;
            ApplyDetailChanges(layout, d, {.GameChance = GameChancePercent(layout, d)});
            EXPECT_EQ(d, before) << stored;
        }
        // 100 stores "always" where the record did not play every time already.
        TR2_SoundDetail d = Record(kind, 100, 77);
        ApplyDetailChanges(layout, d, {.GameChance = 100});
        EXPECT_EQ(ChanceValue(layout, d), 0);
        EXPECT_EQ(VolumeValue(layout, d), 100);
    }
}

// Both readings of a stored chance, as sounds.json carries them from another level, give
// that stored value back, also where the percentage's own value shows another game chance
// (49 shows 19 % of 255 and 20 % in the game; 48, the value of 19 %, shows 19 % there).
TEST(GameSound, BothChanceReadingsStoreTheValueThatShowsBoth) {
    for (int kind : {1, 4}) {
        const SoundLayout& layout = SoundLayoutOf(kind);
        const int last = layout.ChanceDraws - 1;
        for (int stored : {1, 2, 49, 50, 77, 128, 200, 254, 327, 6553, 16383, last}) {
            if (stored > last) continue;
            const TR2_SoundDetail source = Record(kind, 100, stored);
            TR2_SoundDetail d = Record(kind, 100, 0);
            ApplyDetailChanges(layout, d,
                               {.ChancePercent = ChancePercent(layout, source),
                                .GameChance = GameChancePercent(layout, source)});
            EXPECT_EQ(ChancePercent(layout, d), ChancePercent(layout, source))
                << kind << ' ' << stored;
            EXPECT_EQ(GameChancePercent(layout, d), GameChancePercent(layout, source))
                << kind << ' ' << stored;
        }
    }
    // Readings no value shows both of: the game's chance wins.
    const SoundLayout& tr4 = SoundLayoutOf(4);
    TR2_SoundDetail d = Record(4, 100, 0);
    ApplyDetailChanges(tr4, d, {.ChancePercent = 10, .GameChance = 90});
    EXPECT_EQ(GameChancePercent(tr4, d), 90);
}

TEST(GameSound, RefusesChancesAndModesTheLayoutHasNot) {
    struct Case {
        int kind;
        DetailChanges changes;
        std::string warning;
    } cases[] = {
        {4,
         {.GameChance = 0},
         "La chance debe estar entre 1 y 100 % (100 es siempre): 0 % no existe en el juego, y "
         "la más pequeña que guarda un nivel TR4 es 0,78 %"},
        {1,
         {.GameChance = 0},
         "La chance debe estar entre 1 y 100 % (100 es siempre): 0 % no existe en el juego, y "
         "la más pequeña que guarda un nivel TR1 es 0,006 %"},
        {3,
         {.GameChance = 101},
         "La chance debe estar entre 1 y 100 % (100 es siempre): 0 % no existe en el juego, y "
         "la más pequeña que guarda un nivel TR3 es 0,78 %"},
        {1,
         {.Mode = PlayMode::Normal},
         "Los niveles TR1 no tienen el modo Normal: sus modos son Esperar, Reiniciar y Bucle"},
        {2,
         {.Mode = PlayMode::Unused},
         "Los niveles TR2 no tienen el modo Sin uso: sus modos son Normal, Esperar, Reiniciar y "
         "Bucle"},
    };
    for (const Case& c : cases) {
        const SoundLayout& layout = SoundLayoutOf(c.kind);
        EXPECT_EQ(ChangesRefusal(layout, c.changes), c.warning);
        TR2_SoundDetail d = Record(c.kind, 100, 5);
        const TR2_SoundDetail before = d;
        DetailChanges with = c.changes;
        with.VolumePercent = 10;  // refused with the rest: nothing is stored
        EXPECT_THROW(ApplyDetailChanges(layout, d, with), ESoundError);
        EXPECT_EQ(d, before);
    }
    EXPECT_EQ(ChangesRefusal(SoundLayoutOf(4), {.GameChance = 1, .Mode = PlayMode::Loop}), "");
}

TEST(GameSound, ModeAndPanningSetOnlyTheirBits) {
    struct Case {
        int kind;
        PlayMode mode;
        std::uint16_t bits;
    } cases[] = {
        {1, PlayMode::Wait, 0},   {1, PlayMode::Rewind, 1}, {1, PlayMode::Loop, 2},
        {2, PlayMode::Normal, 0}, {3, PlayMode::Wait, 1},   {4, PlayMode::Rewind, 2},
        {5, PlayMode::Loop, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        const SoundLayout& layout = SoundLayoutOf(c.kind);
        // Count 5, made by this program, the random pitch flag and both mode bits set.
        TR2_SoundDetail d = Record(c.kind, 100, 0, 0, 0, (5 << 2) | 0x0400 | FlagPitch | 3);
        ApplyDetailChanges(layout, d, {.Mode = c.mode, .NoPanning = true});
        EXPECT_EQ(d.Flags, (5 << 2) | 0x0400 | FlagPitch | FlagNoPanning | c.bits);
        EXPECT_EQ(ModeOf(layout, d), c.mode);
        ApplyDetailChanges(layout, d, {.NoPanning = false});
        EXPECT_EQ(d.Flags, (5 << 2) | 0x0400 | FlagPitch | c.bits);
    }
    // Mode wins over the Loop and Radio boxes given with it.
    TR2_SoundDetail d = Record(4, 100, 0);
    ApplyDetailChanges(SoundLayoutOf(4), d,
                       {.Loop = true, .Radio = false, .Mode = PlayMode::Rewind});
    EXPECT_EQ(d.Flags & FlagModeMask, 2);
}

TEST(GameSound, LoudnessFallsWithDistanceByEachEnginesCurve) {
    struct Case {
        int kind, radius;
        double gain, blocks, expected;
    } cases[] = {
        // TR1: an eighth of full scale less per block from the listener on, up to 8 blocks.
        {1, 0, 1.0, 0, 1.0},
        {1, 0, 1.0, 4, 0.5},
        {1, 0, 0.5, 4, 0.0},
        {1, 0, 1.0, 8.5, 0.0},
        // TR2 (10 blocks) and TR3 (radius): full within a block, then 1 - (d / range)^2.
        {2, 0, 1.0, 1, 1.0},
        {2, 0, 1.0, 6, 0.75},
        {2, 0, 0.8, 6, 0.6},
        {2, 0, 1.0, 10.5, 0.0},
        {3, 4, 1.0, 3, 0.75},
        {3, 0, 0.5, 0, 0.5},
        {3, 0, 0.5, 0.5, 0.0},
        // TR4, TR5: full within a block, then 1 - sin(90 degrees x d / (radius + 1)).
        {4, 9, 1.0, 0.5, 1.0},
        {4, 9, 1.0, 6, 1 - std::sin(M_PI / 4)},
        {5, 1, 0.5, 3, 0.0},
        {5, 9, 1.0, 11, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.blocks));
        const GameSound g = GameSoundOf(SoundLayoutOf(c.kind), Record(c.kind, 100, 0, c.radius));
        EXPECT_NEAR(GainAtDistance(g, c.gain, c.blocks), c.expected, 1e-12);
    }
}

TEST(GameSound, NewRecordIsHeardEveryTime) {
    struct Case {
        int kind;
        std::uint8_t volume, radius;
        int range;
    } cases[] = {{1, 0xFF, 0x7F, 8},
                 {2, 0xFF, 0x7F, 10},
                 {3, 255, 10, 10},
                 {4, 255, 9, 10},
                 {5, 255, 9, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        const SoundLayout& layout = SoundLayoutOf(c.kind);
        const TR2_SoundDetail d = NewAudibleRecord(layout, 300, 2);
        EXPECT_EQ(d, (TR2_SoundDetail{300, c.volume, c.radius, 0, 0, 0x0400 | (2 << 2)}));
        EXPECT_EQ(VolumePercent(layout, d), 100);
        const GameSound g = GameSoundOf(layout, d);
        EXPECT_TRUE(g.Always);
        EXPECT_GT(g.Gain, 0.49);
        EXPECT_EQ(g.RangeBlocks, c.range);
        EXPECT_EQ(g.Choices, 2);
    }
}

TEST(GameSound, ModeWords) {
    for (PlayMode m : {PlayMode::Normal, PlayMode::Wait, PlayMode::Rewind, PlayMode::Loop})
        EXPECT_EQ(ModeFromWord(ModeWord(m)), m);
    EXPECT_EQ(ModeFromWord("unused"), std::nullopt);
    EXPECT_EQ(ModeFromWord("Loop"), std::nullopt);
}

}  // namespace
