// What a level's sound set means in each layout: how wide volume and chance are in a
// sound record, which fields exist, how many slots the file's map has, where the samples
// live and which file names the slots, and what the game makes of each stored value (how
// loud, how far, how likely, how fast, how it plays again). The details panel, the sound
// table, quenvar-cli, sounds.json, mute, the sample operations and the preview read this
// table; none of them tests the layout itself.
//
// The sound record keeps its 8 bytes as the file has them (TR2_SoundDetail). In TR3, TR4
// and TR5 they are Sample, Volume, Radius, Chance, Pitch and Flags; in TR1 and TR2 the same
// bytes are Sample, a 16-bit Volume, a 16-bit Chance and Flags, so that the bytes the
// model calls Radius and Pitch are the high bytes of the volume and the chance.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trformato/trformato.h"

// Where a layout keeps its samples.
enum class SampleHome {
    None,      // no level read yet
    Records,   // sample records after the level data (TR4, TR5)
    RawBlock,  // one block of WAV images inside the level, with byte offsets (TR1)
    MainSfx,   // WAV images in the MAIN.SFX beside the level, appended to (TR2, TR3)
};

// How the game plays a record's sound when it is triggered again while it still plays:
// flag bits 0 and 1, read through the layout's Modes.
enum class PlayMode {
    Normal,  // a further sound beside the one playing
    Wait,    // not started again while it plays
    Rewind,  // the one playing stops and starts again from its beginning
    Loop,    // plays over and over until the game stops it
    Unused,  // TR1's fourth value, for which its engine plays nothing
};

// How the loudness falls with the distance between the sound and the listener.
enum class Falloff {
    // From the listener on, an eighth of the engine's full scale less per block: a sound
    // is heard the farther the louder it is, at most as far as the range.
    Linear,
    // Full within one block; past it the loudness is multiplied by 1 - (d / range)^2,
    // d counted from that first block.
    Quadratic,
    // Full within one block; past it multiplied by 1 - sin(90 degrees x d / range).
    QuarterSine,
};

// The engine's full scale of loudness, which the record's volume is scaled to.
inline constexpr int EngineFullScale = 32767;

struct SoundLayout {
    std::int32_t Kind;  // the FormatKind this entry describes
    const char* Name;   // "TR1" to "TR5", "none" before any level was read
    int ValueBits;      // width of Volume and Chance: 8 or 16
    int FullScale;      // the stored value of 100 %: 255 or 32767
    bool HasRadius;
    bool HasPitch;
    // The file's map is the 256-entry SoundMapTR1, listed through SoundMap; slots from
    // 256 on do not exist in the file.
    bool MapTR1;
    SampleHome Samples;
    const char* NamesFile;  // the slot names of this layout, beside the program

    // What the game makes of the values.
    int VolumeScale;   // engine units per stored unit of volume: 1, 128 (TR3) or 64 (TR4, TR5)
    int ChanceDraws;   // the engine draws 0 to ChanceDraws - 1 and plays when the draw <= chance
    int FixedRange;    // the range in blocks of a layout without a radius; 0: the radius's
    int RadiusOffset;  // blocks the engine adds to the radius byte
    int DefaultRange;  // the range in blocks of a record this program creates
    Falloff Curve;
    double PitchSpread;  // the random pitch flag: the speed varies by up to +- this fraction
    double VolumeDrop;   // the random volume flag: up to this fraction of EngineFullScale less
    PlayMode Modes[4];   // by the value of flag bits 0 and 1
};

// The entry of a FormatKind; kinds other than 1 to 5 get the entry of "no level", which
// reads records as TR3/TR4 do.
const SoundLayout& SoundLayoutOf(std::int32_t kind);
const SoundLayout& SoundLayoutOf(const TR2_Nivel& level);

// Whether a slot's sound (its record and samples) can move from a level of one layout to
// a level of the other as it is: the same layout, or two layouts with the same record and
// sample shapes (TR4 and TR5: 8-bit values with radius and pitch, WAV sample records).
bool SoundsMoveBetween(const SoundLayout& a, const SoundLayout& b);

// Slots the level's file really has: 256 for TR1, the length of SoundMap otherwise.
std::int32_t SlotsInFile(const TR2_Nivel& level);
// Points a slot at a sound detail entry (or -1), in SoundMap and, for TR1, in the map the
// file keeps (SoundMapTR1). The slot must lie below SlotsInFile.
void SetSlotEntry(TR2_Nivel& level, std::int32_t slot, std::int16_t entry);

// The stored volume and chance of a record as the layout reads them: a byte (0 to 255),
// or a 16-bit value (0 to 65535; 32767 is full scale, larger values lie outside the
// engine's range and are shown as more than 100 %).
int VolumeValue(const SoundLayout& layout, const TR2_SoundDetail& d);
int ChanceValue(const SoundLayout& layout, const TR2_SoundDetail& d);
// The same as percentages of full scale: ByteToPercent or WordToPercent.
int VolumePercent(const SoundLayout& layout, const TR2_SoundDetail& d);
int ChancePercent(const SoundLayout& layout, const TR2_SoundDetail& d);
// PercentToByte or PercentToWord of a percentage from 0 to 100.
int PercentToValue(const SoundLayout& layout, int percent);

// The fields the details panel, the sound table and "set" edit, and what may be typed
// into them. Chance is the percentage of the stored full scale (sounds.json); GameChance
// the chance as the game reads it, which the panel, the table and "set" show and take.
enum class SoundField { Volume, Chance, Radius, Pitch, GameChance };
struct FieldRange {
    SoundField Field;
    const char* Name;  // as the panel labels it: "Volume", "Chance", "Radio"; "Pitch" (the
                       // text as written: RangeWarning translates it)
    int Min, Max;      // 0 to 100 (percent; 1 to 100 for GameChance), 0 to 255 (radius),
                       // -128 to 127 (pitch)
    bool Exists;       // false: the layout has no such field (radius and pitch of TR1, TR2)
};
FieldRange RangeOf(const SoundLayout& layout, SoundField field);
// The warning shown for a value outside its field's range, naming the field and the range
// (or saying that the layout has no such field). For GameChance it names the smallest
// chance the layout can store, since 0 % is no chance the game has. fieldName: the field as
// the control it was typed into labels it (the panel's label, the table's column); empty:
// its own name.
std::string RangeWarning(const SoundLayout& layout, const FieldRange& range,
                         const std::string& fieldName = {});

// What an edit of one detail entry changes; absent values stay as they are. Volume and
// ChancePercent are percentages of the stored full scale (what sounds.json's
// "chance_percent" has always meant); GameChance is the chance as the game reads it
// (GameChancePercent: 100 is "always"); radius is the stored byte; PitchValue the pitch
// byte read as signed, as the engines read it (Pitch is the flag bit). Mode sets flag bits
// 0 and 1 after Loop and Radio; NoPanning is flag 0x1000.
struct DetailChanges {
    std::optional<int> VolumePercent{}, ChancePercent{}, Radius{};
    std::optional<bool> Loop{}, Radio{}, Variable{}, Pitch{};
    std::optional<int> PitchValue{};
    std::optional<int> GameChance{};
    std::optional<PlayMode> Mode{};
    std::optional<bool> NoPanning{};
};
// The pitch byte of a TR3/TR4 record as the engines read it: signed.
inline int PitchOf(const TR2_SoundDetail& d) {
    return static_cast<std::int8_t>(d.Pitch);
}
// The first value, in the order volume, chance, radius, pitch, that lies outside its range or
// names a field the layout lacks; nothing when every value may be stored.
std::optional<FieldRange> FirstRefusedField(const SoundLayout& layout, const DetailChanges& c);
// Why the changes cannot be stored, as the warning to show: a refused field
// (RangeWarning) or a playing mode the layout does not have; empty when every change may be
// stored.
std::string ChangesRefusal(const SoundLayout& layout, const DetailChanges& c);
// Stores every change into the entry, or nothing: a refusal raises ESoundError with
// ChangesRefusal's text before anything is stored. A GameChance that the entry already
// shows keeps its stored chance, so that applying the shown values changes nothing the
// game does.
void ApplyDetailChanges(const SoundLayout& layout, TR2_SoundDetail& d, const DetailChanges& c);

// Sets the whole volume of every detail entry to 0 (both bytes of a 16-bit volume),
// entries no slot refers to included; returns how many entries were silenced.
std::size_t SilenceAll(TR2_Nivel& level);

// ---------------------------------------------------------------------------------------
// What the game makes of a record

// "normal", "wait", "rewind", "loop", "unused": the words of the command line and
// sounds.json. ModeFromWord takes the first four.
const char* ModeWord(PlayMode mode);
std::optional<PlayMode> ModeFromWord(std::string_view word);
// The record's playing mode (flag bits 0 and 1 read by the layout).
PlayMode ModeOf(const SoundLayout& layout, const TR2_SoundDetail& d);
// The modes a user may choose in the layout, in the order of their flag values: TR1 has
// no normal mode (its value 3 is unused), the others have all four.
std::vector<PlayMode> ModesOf(const SoundLayout& layout);

// The chance as the game reads it: 1 when the record plays on every trigger (stored 0, or
// a value every draw passes), else (chance + 1) / ChanceDraws.
double GameChanceOf(const SoundLayout& layout, const TR2_SoundDetail& d);
bool ChanceIsAlways(const SoundLayout& layout, const TR2_SoundDetail& d);
// The same in whole percent, as shown and typed: 100 for "always"; 1 to 99 otherwise, so
// that a chance that is neither is never shown as 0 or 100.
int GameChancePercent(const SoundLayout& layout, const TR2_SoundDetail& d);
// The stored chance that gives a typed percentage (1 to 100): 100 keeps a stored "always"
// and otherwise stores 0; a percentage the current value already shows keeps it; any other
// the nearest value, never 0 (which means "always").
int ChanceValueFor(const SoundLayout& layout, int percent, int current);
// The smallest chance a layout stores other than "always" (its stored 1), as a probability.
double SmallestChance(const SoundLayout& layout);

// The range in blocks: the fixed range of TR1 and TR2, the radius byte in TR3, the radius
// byte plus one in TR4 and TR5.
int RangeBlocks(const SoundLayout& layout, const TR2_SoundDetail& d);
// The playback speed of the pitch byte: 1 + pitch / 128 (0.0 to 1.99); 1 without a pitch.
double PitchFactor(const SoundLayout& layout, const TR2_SoundDetail& d);
// The loudness at the listener before any random drop, as a fraction of the engine's full
// scale (TR4's loudest record is about half of it).
double GameGain(const SoundLayout& layout, const TR2_SoundDetail& d);
// The samples a trigger draws one from: flag bits 2 to 5 (the engines read four bits). A
// count of 0 plays the first sample.
inline int GameSampleChoices(const TR2_SoundDetail& d) {
    return (d.Flags >> 2) & 0x0F;
}

// Everything the game makes of a record, for a player that plays it as the game does.
struct GameSound {
    double Gain = 0;      // loudness within the first block, 0 to 1 of the engine's scale
    int RangeBlocks = 0;  // no sound beyond this many blocks
    Falloff Curve = Falloff::QuarterSine;
    bool Always = true;  // plays on every trigger
    double Chance = 1;   // probability that a trigger plays it (1 when Always)
    double Speed = 1;    // playback speed from the pitch byte
    PlayMode Mode = PlayMode::Normal;
    bool RandomPitch = false;  // each trigger: speed plus a draw in -PitchSpread..+PitchSpread
    double PitchSpread = 0;
    bool RandomVolume = false;  // each trigger: gain less a draw in 0..VolumeDrop
    double VolumeDrop = 0;
    bool NoPanning = false;  // heard in the middle whatever its direction
    int Choices = 1;         // samples a trigger draws one from (GameSampleChoices)
};
GameSound GameSoundOf(const SoundLayout& layout, const TR2_SoundDetail& d);
// The loudness of a sound of the given gain at a distance from the listener, in blocks,
// by the sound's falloff; 0 beyond its range. Defined here: quenvar-cli's audio module,
// which links no part of the core, plays the game preview with it.
inline double GainAtDistance(const GameSound& sound, double gain, double blocks) {
    blocks = std::max(blocks, 0.0);
    if (blocks > sound.RangeBlocks || gain <= 0) return 0;
    const double range = sound.RangeBlocks;
    if (sound.Curve == Falloff::Linear) return std::max(gain - blocks / range, 0.0);
    const double beyond = std::max(blocks - 1, 0.0);  // full loudness within the first block
    if (range == 0 || beyond == 0) return gain;
    const double part = beyond / range;
    const double factor = sound.Curve == Falloff::Quadratic
                              ? 1 - part * part
                              : 1 - std::sin(std::numbers::pi / 2 * part);
    return std::max(gain * factor, 0.0);
}

// The record a slot without sound gets with its first samples: as loud as the layout
// stores, playing on every trigger, within the layout's DefaultRange, pitch 0, playing mode
// value 0, `count` samples from `sample`, marked as made by this program.
TR2_SoundDetail NewAudibleRecord(const SoundLayout& layout, std::int16_t sample, int count);
