/*
 * Reads and writes the packed bytes of sound records through a constant table of layouts chosen by
 * the level's FormatKind, and works out what the game makes of those bytes. Edits pass through
 * FirstRefusedField and ChangesRefusal before ApplyDetailChanges stores anything, so a refused
 * edit leaves the record as it was. The game-side functions (chance, range, pitch, gain, mode)
 * combine the stored values with the row's engine constants, and GameSoundOf gathers them into one
 * GameSound for playback. The only state is the constant table; nothing else is shared between
 * calls.
 */
#include "tr_sonidos/soundmeaning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/exceptions.h"
#include "platform/translate.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

// The game's random pitch: the engines add a draw of -6000 to +5999 to a speed of 65536
// (TR1: -10 to +9 to a speed of 100).
constexpr double kPitchSpread = 6000.0 / 65536.0;
// TR1's draw of -10 to +9 on a speed of 100 is the same kind of fraction: 10 / 100 = 0.10, against
// 6000 / 65536, about 0.0916, for the later engines.
constexpr double kPitchSpreadTR1 = 0.10;
// The random volume: a draw of up to 8191 (TR1, TR2) or 4095 (TR3 to TR5) less.
constexpr double kDropWide = 8192.0 / 32768.0;
// As fractions of full scale: kDropWide is 8192 / 32768 = 0.25 and kDropByte is 4096 / 32768 =
// 0.125.
constexpr double kDropByte = 4096.0 / 32768.0;

// Short aliases so that each row's Modes column fits on one line of the table.
constexpr PlayMode N = PlayMode::Normal, W = PlayMode::Wait, R = PlayMode::Rewind,
                   L = PlayMode::Loop, U = PlayMode::Unused;

// Indexed by FormatKind; entry 0 serves every kind that is not 1 to 5 and reads records as
// TR4 does.
// clang-format off
constexpr SoundLayout kLayouts[] = {
    // kind, name, value bits, full scale, radius, pitch, TR1 map, samples, names file,
    // volume scale, chance draws, fixed range, radius offset, default range, falloff,
    // pitch spread, volume drop, modes
    {0, "none", 8, 255, true, true, false, SampleHome::None, "SFX_TR4.txt",
     64, 256, 0, 1, 10, Falloff::QuarterSine, kPitchSpread, kDropByte, {N, W, R, L}},
    {1, "TR1", 16, 32767, false, false, true, SampleHome::RawBlock, "SFX_TR1.txt",
     1, 32768, 8, 0, 8, Falloff::Linear, kPitchSpreadTR1, kDropWide, {W, R, L, U}},
    {2, "TR2", 16, 32767, false, false, false, SampleHome::MainSfx, "SFX_TR2.txt",
     1, 32768, 10, 0, 10, Falloff::Quadratic, kPitchSpread, kDropWide, {N, W, R, L}},
    {3, "TR3", 8, 255, true, true, false, SampleHome::MainSfx, "SFX_TR3.txt",
     128, 256, 0, 0, 10, Falloff::Quadratic, kPitchSpread, kDropByte, {N, W, R, L}},
    {4, "TR4", 8, 255, true, true, false, SampleHome::Records, "SFX_TR4.txt",
     64, 256, 0, 1, 10, Falloff::QuarterSine, kPitchSpread, kDropByte, {N, W, R, L}},
    {5, "TR5", 8, 255, true, true, false, SampleHome::Records, "SFX_TR5.txt",
     64, 256, 0, 1, 10, Falloff::QuarterSine, kPitchSpread, kDropByte, {N, W, R, L}},
};
// clang-format on

// The names of the playing modes in the program's messages.
std::string ModeName(PlayMode mode) {
    // PlayMode::Unused breaks out of the switch, and any value outside the enum also falls
    // through, so the function always reaches the last return.
    switch (mode) {
        case PlayMode::Normal:
            return Tr("soundmeaning", "Normal");
        case PlayMode::Wait:
            return Tr("soundmeaning", "Esperar");
        case PlayMode::Rewind:
            return Tr("soundmeaning", "Reiniciar");
        case PlayMode::Loop:
            return Tr("soundmeaning", "Bucle");
        case PlayMode::Unused:
            break;
    }
    return Tr("soundmeaning", "Sin uso");
}

// A percentage with the language's decimal mark, to two places (three below 0.1 %).
std::string PercentText(double percent) {
    char buffer[32];
    // Three places keep tiny chances visible: TR1's smallest, 2 / 32768, is about 0.0061 % and
    // prints as 0.006; TR3's smallest, 2 / 256, is 0.78125 % and prints as 0.78.
    std::snprintf(buffer, sizeof buffer, percent < 0.1 ? "%.3f" : "%.2f", percent);
    return WithDecimalMark(buffer) + " %";
}

// Whether a stored chance plays on every trigger: 0, or a value no draw exceeds.
bool AlwaysValue(const SoundLayout& layout, int chance) {
    // With 256 draws, a stored 255 gives 256 >= 256 and is "always", while 254 is 255/256. In
    // 16-bit layouts every value from 32767 up to 65535 counts as "always".
    return chance == 0 || chance + 1 >= layout.ChanceDraws;
}

double ChanceOfValue(const SoundLayout& layout, int chance) {
    // Example: a stored 127 with 256 draws gives 128 / 256 = 0.5.
    return AlwaysValue(layout, chance) ? 1.0 : double(chance + 1) / layout.ChanceDraws;
}

int PercentOfValue(const SoundLayout& layout, int chance) {
    if (AlwaysValue(layout, chance)) return 100;
    // Clamping keeps a chance that is not "always" off 0 and 100. With 256 draws, a stored 1 gives
    // 0.78 %, which rounds to 1; a stored 254 gives 99.6 %, which would round to 100 and is held
    // at 99.
    return std::clamp(static_cast<int>(std::lround(ChanceOfValue(layout, chance) * 100)), 1, 99);
}

// A 16-bit value kept in two bytes of the record, low byte first.
int Wide(std::uint8_t low, std::uint8_t high) {
    return low | (high << 8);
}

void SetValue(const SoundLayout& layout, std::uint8_t& low, std::uint8_t& high, int value) {
    // 8-bit layouts write only the low byte, so the following byte (Radius or Chance's neighbour
    // Pitch) keeps its own meaning; 16-bit layouts put the high byte there.
    low = static_cast<std::uint8_t>(value);
    if (layout.ValueBits == 16) high = static_cast<std::uint8_t>(value >> 8);
}

int ToPercent(const SoundLayout& layout, int value) {
    // The casts first cut the value to the layout's width, then convert it.
    return layout.ValueBits == 16 ? WordToPercent(static_cast<std::uint16_t>(value))
                                  : ByteToPercent(static_cast<std::uint8_t>(value));
}

// The stored chance that shows both a percentage of the stored full scale and a chance as
// the game reads it (a sounds.json written from another level gives both readings of one
// value), the nearest to the percentage's own value; nothing when no value shows both.
std::optional<int> ChanceShowingBoth(const SoundLayout& layout, int percent, int game) {
    // The search starts at the percentage's own stored value and widens one step at a time, trying
    // the lower candidate before the higher, so a tie goes to the smaller value. Candidates above
    // FullScale or below 0 are not tried. The search gives up only once a step beyond 0 finds no
    // candidate that still shows the percentage.
    const int own = PercentToValue(layout, percent);
    for (int step = 0;; ++step) {
        bool inside = false;  // a value at this distance still shows the percentage
        for (int v : {own - step, own + step}) {
            if (v < 0 || v > layout.FullScale || ToPercent(layout, v) != percent) continue;
            inside = true;
            if (PercentOfValue(layout, v) == game) return v;
        }
        if (!inside && step > 0) return std::nullopt;
    }
}

}  // namespace

const SoundLayout& SoundLayoutOf(std::int32_t kind) {
    // The row's position must equal its Kind: this indexes kLayouts directly, so reordering rows
    // would hand out the wrong layout.
    return kind >= 1 && kind <= 5 ? kLayouts[kind] : kLayouts[0];
}

const SoundLayout& SoundLayoutOf(const TR2_Nivel& level) {
    return SoundLayoutOf(level.FormatKind);
}

bool SoundsMoveBetween(const SoundLayout& a, const SoundLayout& b) {
    // Kind 0 ("no level") moves to nowhere, not even to itself.
    if (a.Kind == 0 || b.Kind == 0) return false;
    if (a.Kind == b.Kind) return true;
    // Among the rows of kLayouts, only TR4 and TR5 keep samples as records, so they are the only
    // pair of different kinds that passes.
    return a.Samples == SampleHome::Records && b.Samples == SampleHome::Records &&
           a.ValueBits == b.ValueBits && a.HasRadius == b.HasRadius && a.HasPitch == b.HasPitch;
}

std::int32_t SlotsInFile(const TR2_Nivel& level) {
    const auto mapped = static_cast<std::int32_t>(level.SoundMap.size());
    // For TR1, SoundMap may list more than SlotCountTR1 entries; the ones past that count are not
    // part of the file.
    return SoundLayoutOf(level).MapTR1 ? std::min(mapped, SlotCountTR1) : mapped;
}

void SetSlotEntry(TR2_Nivel& level, std::int32_t slot, std::int16_t entry) {
    if (slot < 0 || slot >= SlotsInFile(level))
        throw ESoundError(Format(Tr("tr_sonidos", "El slot %1 no existe en este nivel (0 a %2)"),
                                 slot, SlotsInFile(level) - 1));
    // The range check comes first, so a refused slot leaves both maps unchanged. TR1 also writes
    // SoundMapTR1, so the map the file keeps agrees with SoundMap.
    level.SoundMap[static_cast<std::size_t>(slot)] = entry;
    if (SoundLayoutOf(level).MapTR1) level.SoundMapTR1[static_cast<std::size_t>(slot)] = entry;
}

int VolumeValue(const SoundLayout& layout, const TR2_SoundDetail& d) {
    // In 16-bit layouts the Radius byte holds the high byte of the volume.
    return layout.ValueBits == 16 ? Wide(d.Volume, d.Radius) : d.Volume;
}

int ChanceValue(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return layout.ValueBits == 16 ? Wide(d.Chance, d.Pitch) : d.Chance;
}

int VolumePercent(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return ToPercent(layout, VolumeValue(layout, d));
}

int ChancePercent(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return ToPercent(layout, ChanceValue(layout, d));
}

int PercentToValue(const SoundLayout& layout, int percent) {
    // The percent is narrowed to a byte before conversion, so callers keep it within 0 to 100, as
    // FirstRefusedField does for edits.
    return layout.ValueBits == 16 ? PercentToWord(static_cast<std::uint8_t>(percent))
                                  : PercentToByte(static_cast<std::uint8_t>(percent));
}

FieldRange RangeOf(const SoundLayout& layout, SoundField field) {
    switch (field) {
        case SoundField::Volume:
            return {field, TrNoop("soundmeaning", "Volume"), 0, 100, true};
        case SoundField::Chance:
            return {field, TrNoop("soundmeaning", "Chance"), 0, 100, true};
        case SoundField::Pitch:
            return {field, TrNoop("soundmeaning", "Pitch"), -128, 127, layout.HasPitch};
        case SoundField::GameChance:
            return {field, TrNoop("soundmeaning", "Chance"), 1, 100, true};
        case SoundField::Radius:
            // Radius breaks out of the switch like Unused in ModeName, so every value gets a
            // range. Pitch and Radius exist only where the layout has them.
            break;
    }
    return {SoundField::Radius, TrNoop("soundmeaning", "Radio"), 0, 255, layout.HasRadius};
}

std::string RangeWarning(const SoundLayout& layout, const FieldRange& range,
                         const std::string& fieldName) {
    // A caller's label takes precedence over the default name; range.Name is only a TrNoop marker
    // and is translated here.
    const std::string name = fieldName.empty() ? Tr("soundmeaning", range.Name) : fieldName;
    if (!range.Exists)
        return Format(Tr("soundmeaning",
                         "Los niveles %1 no tienen %2: su volumen y su chance son de 16 bits"),
                      layout.Name, name);
    if (range.Field == SoundField::GameChance)
        return Format(Tr("soundmeaning",
                         "%1 debe estar entre 1 y 100 % (100 es siempre): 0 % no "
                         "existe en el juego, y la más pequeña que guarda un "
                         "nivel %2 es %3"),
                      fieldName.empty() ? Tr("soundmeaning", "La chance") : fieldName, layout.Name,
                      PercentText(SmallestChance(layout) * 100));
    return Format(Tr("soundmeaning", "El valor de %1 debe estar entre %2 y %3"), name, range.Min,
                  range.Max);
}

std::optional<FieldRange> FirstRefusedField(const SoundLayout& layout, const DetailChanges& c) {
    // The order of this array decides which refused field is reported first; changes that are
    // absent are skipped.
    const std::pair<SoundField, const std::optional<int>*> fields[] = {
        {SoundField::Volume, &c.VolumePercent},
        {SoundField::Chance, &c.ChancePercent},
        {SoundField::Radius, &c.Radius},
        {SoundField::Pitch, &c.PitchValue},
        {SoundField::GameChance, &c.GameChance}};
    for (const auto& [field, value] : fields) {
        if (!*value) continue;
        FieldRange range = RangeOf(layout, field);
        if (!range.Exists || **value < range.Min || **value > range.Max) return range;
    }
    return std::nullopt;
}

std::string ChangesRefusal(const SoundLayout& layout, const DetailChanges& c) {
    if (auto refused = FirstRefusedField(layout, c)) return RangeWarning(layout, *refused);
    // Unused is refused even though TR1's table lists it, and so is any mode missing from the
    // layout. TR1, for example, has no Normal.
    if (c.Mode &&
        (*c.Mode == PlayMode::Unused || std::find(std::begin(layout.Modes), std::end(layout.Modes),
                                                  *c.Mode) == std::end(layout.Modes))) {
        std::string modes;
        const std::vector<PlayMode> have = ModesOf(layout);
        // Builds "A, B and C" from the translated names: commas between entries, and the
        // translated joiner before the last one.
        for (std::size_t i = 0; i < have.size(); ++i)
            modes += (i == 0                 ? std::string()
                      : i + 1 == have.size() ? Tr("soundmeaning", " y ")
                                             : std::string(", ")) +
                     ModeName(have[i]);
        return Format(Tr("soundmeaning", "Los niveles %1 no tienen el modo %2: sus modos son %3"),
                      layout.Name, ModeName(*c.Mode), modes);
    }
    return {};
}

void ApplyDetailChanges(const SoundLayout& layout, TR2_SoundDetail& d, const DetailChanges& c) {
    // The refusal check comes before any write, which makes the edit all or nothing.
    if (std::string refusal = ChangesRefusal(layout, c); !refusal.empty())
        throw ESoundError(refusal);
    if (c.VolumePercent)
        SetValue(layout, d.Volume, d.Radius, PercentToValue(layout, *c.VolumePercent));
    // The percentage of the stored full scale and the game's chance together store the
    // value that shows both; readings no value shows both of store the game's chance.
    const std::optional<int> both = c.ChancePercent && c.GameChance
                                        ? ChanceShowingBoth(layout, *c.ChancePercent, *c.GameChance)
                                        : std::nullopt;
    // When no value shows both readings, ChancePercent is stored first. GameChance then reads that
    // freshly stored value as current, keeps it if it already shows the game's percentage, and
    // otherwise replaces it.
    if (both) {
        SetValue(layout, d.Chance, d.Pitch, *both);
    } else {
        if (c.ChancePercent)
            SetValue(layout, d.Chance, d.Pitch, PercentToValue(layout, *c.ChancePercent));
        if (c.GameChance)
            SetValue(layout, d.Chance, d.Pitch,
                     ChanceValueFor(layout, *c.GameChance, ChanceValue(layout, d)));
    }
    // In 16-bit layouts Radius and Pitch were already refused as missing, so these writes cannot
    // overwrite the high bytes of volume or chance.
    if (c.Radius) d.Radius = static_cast<std::uint8_t>(*c.Radius);
    // The value goes through int8 to a two's-complement byte: -1 is stored as 255.
    if (c.PitchValue) d.Pitch = static_cast<std::uint8_t>(static_cast<std::int8_t>(*c.PitchValue));
    const std::pair<const std::optional<bool>*, std::uint16_t> flags[] = {
        {&c.Loop, FlagLoop},
        {&c.Radio, FlagRadio},
        {&c.Variable, FlagVariable},
        {&c.Pitch, FlagPitch},
        {&c.NoPanning, FlagNoPanning}};
    for (const auto& [on, bit] : flags)
        if (*on) d.Flags = static_cast<std::uint16_t>(**on ? d.Flags | bit : d.Flags & ~bit);
    if (c.Mode) {
        // ChangesRefusal has already guaranteed the mode is in Modes, so its index is 0 to 3.
        // Example: TR1's Loop has index 2. This runs after the flag loop, so these bits are
        // written last.
        const auto value = std::find(std::begin(layout.Modes), std::end(layout.Modes), *c.Mode) -
                           std::begin(layout.Modes);
        d.Flags = static_cast<std::uint16_t>((d.Flags & ~FlagModeMask) | value);
    }
}

std::size_t SilenceAll(TR2_Nivel& level) {
    const SoundLayout& layout = SoundLayoutOf(level);
    // The smaller of the recorded count and the vector's size bounds the loop.
    const std::size_t n = std::min<std::size_t>(level.NumSoundDetails, level.SoundDetails.size());
    for (std::size_t i = 0; i < n; ++i) {
        TR2_SoundDetail& d = level.SoundDetails[i];
        // PercentToValue(0) through SetValue clears both bytes of a 16-bit volume.
        SetValue(layout, d.Volume, d.Radius, PercentToValue(layout, 0));
    }
    return n;
}

// ---------------------------------------------------------------------------------------
// What the game makes of a record

const char* ModeWord(PlayMode mode) {
    switch (mode) {
        case PlayMode::Normal:
            return "normal";
        case PlayMode::Wait:
            return "wait";
        case PlayMode::Rewind:
            return "rewind";
        case PlayMode::Loop:
            return "loop";
        case PlayMode::Unused:
            break;
    }
    return "unused";
}

std::optional<PlayMode> ModeFromWord(std::string_view word) {
    // "unused" is deliberately not in this list, so it never parses.
    for (PlayMode m : {PlayMode::Normal, PlayMode::Wait, PlayMode::Rewind, PlayMode::Loop})
        if (word == ModeWord(m)) return m;
    return std::nullopt;
}

PlayMode ModeOf(const SoundLayout& layout, const TR2_SoundDetail& d) {
    // Flags & FlagModeMask picks one of the four Modes entries; the header has the mode in bits 0
    // and 1.
    return layout.Modes[d.Flags & FlagModeMask];
}

std::vector<PlayMode> ModesOf(const SoundLayout& layout) {
    std::vector<PlayMode> modes;
    for (PlayMode m : layout.Modes)
        if (m != PlayMode::Unused) modes.push_back(m);
    return modes;
}

double GameChanceOf(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return ChanceOfValue(layout, ChanceValue(layout, d));
}

bool ChanceIsAlways(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return AlwaysValue(layout, ChanceValue(layout, d));
}

int GameChancePercent(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return PercentOfValue(layout, ChanceValue(layout, d));
}

int ChanceValueFor(const SoundLayout& layout, int percent, int current) {
    // Example: a stored 255 with 256 draws is already "always" and stays 255; any other value
    // becomes 0.
    if (percent >= 100) return AlwaysValue(layout, current) ? current : 0;
    if (PercentOfValue(layout, current) == percent) return current;
    // Example with 256 draws: 50 % gives lround(128) - 1 = 127, which plays at 128 / 256. Clamping
    // to 1 up to ChanceDraws - 2 keeps the result off 0 and off the top value, both of which mean
    // "always".
    const long nearest = std::lround(percent * double(layout.ChanceDraws) / 100) - 1;
    return static_cast<int>(std::clamp<long>(nearest, 1, layout.ChanceDraws - 2));
}

double SmallestChance(const SoundLayout& layout) {
    // A stored 1 plays at 2 / ChanceDraws, which is 2 / 256 for byte layouts.
    return ChanceOfValue(layout, 1);
}

int RangeBlocks(const SoundLayout& layout, const TR2_SoundDetail& d) {
    // TR1 always gives 8 blocks and TR2 10; TR4 turns a radius byte of 9 into 10.
    return layout.FixedRange != 0 ? layout.FixedRange : d.Radius + layout.RadiusOffset;
}

double PitchFactor(const SoundLayout& layout, const TR2_SoundDetail& d) {
    // Pitch -128 gives 0.0 and 127 gives about 1.99.
    return layout.HasPitch ? 1.0 + PitchOf(d) / 128.0 : 1.0;
}

double GameGain(const SoundLayout& layout, const TR2_SoundDetail& d) {
    const long units = long{VolumeValue(layout, d)} * layout.VolumeScale;
    // Examples: TR4's 255 × 64 = 16320 is about 0.498 of full scale; TR3's 255 × 128 = 32640 is
    // about 0.996; TR1's 65535 is capped at 32767, which is 1.0.
    return double(std::min<long>(units, EngineFullScale)) / EngineFullScale;
}

GameSound GameSoundOf(const SoundLayout& layout, const TR2_SoundDetail& d) {
    GameSound g;
    g.Gain = GameGain(layout, d);
    g.RangeBlocks = RangeBlocks(layout, d);
    g.Curve = layout.Curve;
    g.Always = ChanceIsAlways(layout, d);
    g.Chance = GameChanceOf(layout, d);
    g.Speed = PitchFactor(layout, d);
    g.Mode = ModeOf(layout, d);
    g.RandomPitch = (d.Flags & FlagPitch) != 0;
    g.PitchSpread = layout.PitchSpread;
    g.RandomVolume = (d.Flags & FlagVariable) != 0;
    g.VolumeDrop = layout.VolumeDrop;
    g.NoPanning = (d.Flags & FlagNoPanning) != 0;
    // A count of 0 is kept as 0 and overrides the struct's default of 1.
    g.Choices = GameSampleChoices(d);
    return g;
}

TR2_SoundDetail NewAudibleRecord(const SoundLayout& layout, std::int16_t sample, int count) {
    TR2_SoundDetail d;
    d.Sample = sample;
    // In 16-bit layouts this writes FullScale's high byte into Radius, which stays because
    // HasRadius is false there.
    SetValue(layout, d.Volume, d.Radius, layout.FullScale);
    if (layout.HasRadius)
        d.Radius = static_cast<std::uint8_t>(layout.DefaultRange - layout.RadiusOffset);
    // count sits in bits 2 to 5, which GameSampleChoices reads, so it must lie in 0 to 15. Mode
    // bits 0 and 1 are left at 0.
    d.Flags = static_cast<std::uint16_t>(FlagUserDefined | (count << 2));
    return d;
}
