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
//         "volume_percent": 80, "chance_percent": 100,
//         "radius": 10,           only where the layout has a radius (TR3 to TR5)
//         "pitch": 0,             the record's pitch byte, only where it has one (TR3 to TR5)
//         "flags": { "loop": false, "radio": true, "variable": false, "pitch": false },
//         "files": [ "005_LARA_FEET/0.wav" ],   the slot's samples in order, inside the folder
//         "shared": [ { "file": "005_LARA_FEET/0.wav", "sample": 4, "also_in_slots": [9] } ]
//       } ]
//   }
// "shared" (written only when a sample serves other slots too) is not read back either: a
// read checks its shape and leaves Shared empty.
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
