// What differs between the sound sets of two levels (say a level and an edited copy of
// it), slot by slot in slot order, and whether everything else in them is the same.
//
// A slot is compared by what it means in the game: its record's fields through the
// layout's meaning (soundmeaning.h), and its samples by their bytes, in their order
// within the slot; where a sample stands in the level's store plays no part, so samples
// renumbered by an edit elsewhere are no change. Two levels of different layouts are
// compared by meaning too (percentages, samples by content), each field the two layouts
// share.
//
// The fronts (quenvar-cli diff, the window's comparison dialog) put the result into words
// of their own; the shown values ("50 %") come from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trformato/trformato.h"

class TMainSfx;
struct SoundLayout;

// A field of a slot's record that two levels may give different values, as the game reads
// it (soundmeaning.h).
enum class DiffField {
    Record,        // the map value names no record (the stored value is the map value)
    Volume,        // percent shown, stored value beside it
    Chance,        // the chance the game plays it, in percent (100: always), stored beside
    Radius,        // the range in blocks, the radius byte beside it; layouts with a radius
    Pitch,         // the speed the pitch byte gives ("x1.09"), the byte (signed) beside
    Mode,          // the playing mode of flag bits 0 and 1 ("loop"), the two bits beside
    RandomVolume,  // flag 0x4000 ("Variable"), stored 0 or 1
    RandomPitch,   // flag 0x2000 ("Pitch"), stored 0 or 1
    NoPanning,     // flag 0x1000, stored 0 or 1
    OtherFlags,    // every other bit of Flags but the sample count, shown in hex
};

// The flag bits that are on or off.
inline bool IsFlagBit(DiffField f) {
    return f == DiffField::RandomVolume || f == DiffField::RandomPitch || f == DiffField::NoPanning;
}

struct FieldDifference {
    DiffField Field = DiffField::Volume;
    // The stored values; absent on the side whose slot is empty or whose layout has no such
    // field.
    std::optional<std::int64_t> OldStored, NewStored;
    // What the stored values mean ("50 %", "100 %", "11", "x1.09", "loop", "0x0400");
    // empty for the flag bits and for an absent value.
    std::string OldShown, NewShown;

    // Whether the stored values say more than the shown ones, so that a front shows them
    // beside ("50 % (128)"): not where the shown value is the stored number itself, nor for
    // flag bits and the other bits.
    bool StoredSaysMore() const;
};

// A sample the slot has in one level and not in the other, or one that took another's
// place in the slot with other bytes.
struct SampleDifference {
    enum class Kind { Added, Removed, Changed };
    Kind Change = Kind::Added;
    // Place within the slot's samples (from 0) and number in the level's store, on each
    // side (-1: none on that side).
    int OldPlace = -1, NewPlace = -1;
    std::int64_t OldIndex = -1, NewIndex = -1;
    std::size_t OldBytes = 0, NewBytes = 0;
    // The decoded size the level records beside the sample (TR4, TR5), where it differs
    // while the bytes are the same.
    std::optional<std::uint32_t> OldDecoded, NewDecoded;
};

struct SlotDifference {
    enum class Kind { Added, Removed, Changed };
    std::int32_t Slot = 0;
    Kind Change = Kind::Changed;
    // Added and removed slots list every field of the one record, on its side.
    std::vector<FieldDifference> Fields;
    std::vector<SampleDifference> Samples;
    // Slots whose record this slot shares in the second level and did not in the first
    // (newly shared), and the other way round (split off).
    std::vector<std::int32_t> NowSharedWith, NoLongerSharedWith;
};

// What lies outside the sound set: the rest of the level data, textures, the extension
// block, compared after decompression (the compressed streams' lengths play no part).
enum class OutsideSoundSet { Identical, Different, OtherLayout };

struct LevelDifference {
    const SoundLayout* LayoutA = nullptr;
    const SoundLayout* LayoutB = nullptr;
    std::int32_t SlotsA = 0, SlotsB = 0;  // slots in each level's file
    std::vector<SlotDifference> Slots;    // in slot order
    // Records no slot uses, and samples no record uses: how many each level has, and
    // whether they differ (records by their fields but Sample, samples by content, both in
    // order).
    std::size_t UnusedRecordsA = 0, UnusedRecordsB = 0;
    std::size_t UnusedSamplesA = 0, UnusedSamplesB = 0;
    bool UnusedDiffer = false;
    OutsideSoundSet Outside = OutsideSoundSet::Identical;
    // Why a level's samples could not be read (its MAIN.SFX missing, say); they are then
    // compared by the numbers the level stores for them. Empty when read.
    std::string SamplesUnreadableA, SamplesUnreadableB;

    bool SameLayout() const { return LayoutA == LayoutB; }
    // Whether the sound sets are the same: no slot differs, the maps are as long (levels of
    // one layout; each layout has maps of its own lengths), and the records and samples no
    // slot uses are the same.
    bool SoundSetsEqual() const {
        return Slots.empty() && (SlotsA == SlotsB || !SameLayout()) && !UnusedDiffer;
    }
};

// Compares the sound set of level a (the first, "old") with that of level b. sfxA and sfxB
// are their MAIN.SFX files, for the layouts that keep their samples there. Raises nothing
// for levels the reader has filled; a map value that names no record is compared as a
// value (DiffField::Record).
LevelDifference DiffLevels(const TR2_Nivel& a, const TMainSfx* sfxA, const TR2_Nivel& b,
                           const TMainSfx* sfxB);

// Whether everything but the sound set is the same in both levels (after decompression).
OutsideSoundSet CompareOutsideSoundSet(const TR2_Nivel& a, const TR2_Nivel& b);
