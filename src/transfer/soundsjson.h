// sounds.json: the description of a level's sound set that "export" writes beside the
// level's WAV files and "import" reads back. This unit knows the file's shape only: it
// reads the file with the line of every key, refuses what is not JSON, keys it does not
// know and values of the wrong type, and writes the file. What the values mean for a level
// (ranges, which slots exist, which files changed) is transfer.h's business.
//
// The file:
//   {
//     "layout": "TR4",            the layout of the level it was written from ("TR1" to "TR5")
//     "map_length": 370,          the slots that level's file has
//     "note": "...",              a reminder for the reader; not read back
//     "slots": [                  every slot with sound, in rising order
//       { "slot": 5,
//         "name": "LARA_FEET",    from the layout's names file; not read back
//         "volume_percent": 80,   of the layout's loudest stored value
//         "volume_in_game_percent": 39.1,  of the engine's loudest; not read back
//         "chance_percent": 100,  of the layout's largest stored chance (a stored 0 is 0)
//         "chance_in_game_percent": 100,  as the game reads it: 100 is always, 1 to 99 else
//         "radius": 10,           only where the layout has a radius (TR3 to TR5)
//         "range_blocks": 11,     how far the game plays it; not read back
//         "pitch": 0,             the record's pitch byte, only where it has one (TR3 to TR5)
//         "speed": 1.0,           the pitch byte as a speed, where it has one; not read back
//         "mode": "normal",       playing mode: "normal" (not TR1), "wait", "rewind", "loop"
//         "flags": { "loop": false, "radio": true, "variable": false, "pitch": false,
//                    "no_panning": false },
//         "files": [ "005_LARA_FEET/0.wav" ],   the slot's samples in order, inside the folder
//         "shared": [ { "file": "005_LARA_FEET/0.wav", "sample": 4, "also_in_slots": [9] } ]
//       } ]
//   }
// "shared" (written only when a sample serves other slots too) is not read back either: a
// read checks its shape and leaves Shared empty.
// Files written before "chance_in_game_percent", "mode" and "no_panning" existed read as
// they always did: their keys keep their meaning. A key equal to what the level shows
// changes nothing, so that one of two keys describing the same bits (chance_percent and
// chance_in_game_percent; the flags loop and radio and mode) may be edited alone; where
// both are edited, the game's one (chance_in_game_percent, mode) is applied last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A value read from the file, with where it stood: the line of its key (of the value
// itself for an element of a list) and its key as a path ("slots[2].volume_percent").
template <typename T>
struct Placed {
    T Value{};
    int Line = 0;
    std::string Key;
};

struct SoundsFileShared {
    std::string File;
    std::int64_t Sample = 0;
    std::vector<std::int64_t> AlsoInSlots;
};

// One slot. When the file is read, absent keys are absent here; a written file has every
// key its layout has.
struct SoundsFileSlot {
    Placed<std::int64_t> Slot;
    std::string Name;
    std::optional<Placed<std::int64_t>> VolumePercent, ChancePercent, Radius, Pitch;
    std::optional<Placed<bool>> Loop, Radio, Variable, PitchFlag;
    std::optional<Placed<std::int64_t>> GameChance;
    std::optional<Placed<std::string>> Mode;
    std::optional<Placed<bool>> NoPanning;
    // What the game makes of the values, written for the reader and not read back.
    std::optional<double> GameVolume, Speed;
    std::optional<std::int64_t> RangeBlocks;
    std::optional<Placed<std::vector<Placed<std::string>>>> Files;
    std::vector<SoundsFileShared> Shared;
};

struct SoundsFile {
    Placed<std::string> Layout;
    std::optional<Placed<std::int64_t>> MapLength;
    std::string Note;
    Placed<std::vector<SoundsFileSlot>> Slots;
};

// The name of the file inside an export folder.
inline constexpr const char* SoundsJsonName = "sounds.json";

// Reads and checks the file's shape. A file that cannot be read raises EInOutError; one
// that is not JSON, holds a key twice, a key this format does not have, a value of the
// wrong type, more slots than a level has or more file names than any export holds, or
// lacks "layout", "slots" or a slot's "slot" raises ESoundError with WhereText. Its memory
// is a small multiple of the file's size, whatever the file holds.
SoundsFile ReadSoundsFile(const std::string& path);

// The file's text (UTF-8, two-space indents, a line per key), from a description whose
// Line and Key members are not used.
std::string SoundsFileText(const SoundsFile& file);

// "PATH, línea N, clave \"KEY\": WHAT": how every refusal about the file's contents
// begins, so that the user finds the place. Without a key (a file that is not JSON at
// all) the key part is left out.
std::string WhereText(const std::string& path, int line, const std::string& key,
                      const std::string& what);
