// What a level's sound set means in each layout: how wide volume and chance are in a
// sound record, which fields exist, how many slots the file's map has, where the samples
// live and which file names the slots. The details panel, quenvar-cli, mute and the
// sample operations read this table; none of them tests the layout itself.
//
// The sound record keeps its 8 bytes as the file has them (TR2_SoundDetail). In TR3, TR4
// and TR5 they are Sample, Volume, Radius, Chance, Pitch and Flags; in TR1 and TR2 the same
// bytes are Sample, a 16-bit Volume, a 16-bit Chance and Flags, so that the bytes the
// model calls Radius and Pitch are the high bytes of the volume and the chance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "trformato/trformato.h"

// Where a layout keeps its samples.
enum class SampleHome {
    None,      // no level read yet
    Records,   // sample records after the level data (TR4, TR5)
    RawBlock,  // one block of WAV images inside the level, with byte offsets (TR1)
    MainSfx,   // WAV images in the MAIN.SFX beside the level, appended to (TR2, TR3)
};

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
// into them.
enum class SoundField { Volume, Chance, Radius, Pitch };
struct FieldRange {
    SoundField Field;
    const char* Name;  // as the panel labels it: "Volume", "Chance", "Radio"; "Pitch"
    int Min, Max;      // 0 to 100 (percent), 0 to 255 (radius), -128 to 127 (pitch)
    bool Exists;       // false: the layout has no such field (radius and pitch of TR1, TR2)
};
FieldRange RangeOf(const SoundLayout& layout, SoundField field);
// The warning shown for a value outside its field's range, naming the field and the range
// (or saying that the layout has no such field).
std::string RangeWarning(const SoundLayout& layout, const FieldRange& range);

// What an edit of one detail entry changes; absent values stay as they are. Volume and
// chance are percentages; radius is the stored byte; PitchValue the pitch byte read as
// signed, as the engines read it (Pitch is the flag bit).
struct DetailChanges {
    std::optional<int> VolumePercent{}, ChancePercent{}, Radius{};
    std::optional<bool> Loop{}, Radio{}, Variable{}, Pitch{};
    std::optional<int> PitchValue{};
};
// The pitch byte of a TR3/TR4 record as the engines read it: signed.
inline int PitchOf(const TR2_SoundDetail& d) {
    return static_cast<std::int8_t>(d.Pitch);
}
// The first value, in the order volume, chance, radius, pitch, that lies outside its range or
// names a field the layout lacks; nothing when every value may be stored.
std::optional<FieldRange> FirstRefusedField(const SoundLayout& layout, const DetailChanges& c);
// Stores every change into the entry, or nothing: a refused field raises ESoundError with
// RangeWarning's text before anything is stored.
void ApplyDetailChanges(const SoundLayout& layout, TR2_SoundDetail& d, const DetailChanges& c);

// Sets the whole volume of every detail entry to 0 (both bytes of a 16-bit volume),
// entries no slot refers to included; returns how many entries were silenced.
std::size_t SilenceAll(TR2_Nivel& level);
