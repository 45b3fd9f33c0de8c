// The commands of quenvar-cli, apart from argument parsing: each works on a level loaded
// whole and goes through the same core operations as the window, so it refuses exactly
// what the window refuses. Failures are exceptions; main turns them into an exit status.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"
#include "trformato/trformato.h"

namespace cli {

using Json = nlohmann::ordered_json;

// A command line that parses but asks for something meaningless; exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs step and returns what it returns; an error it raises names `file`, the file it is
// about, unless its message names it already: "FILE: message" (a disk error stays an
// EInOutError with its code; a UsageError passes unchanged).
template <typename Step>
auto AboutFile(const std::string& file, Step step) -> decltype(step());

// Reads a level. The reader's refusals (a tag it does not know, bytes after the TR4/TR5
// samples) have already shown their message box on stderr; they raise an error here.
// Every error names the file.
TR2_Nivel LoadOrRefuse(const std::string& path);

// Writes the level in its own layout (safely: the old file survives a failure). Every
// error names the file.
void WriteLevel(TR2_Nivel& level, const std::string& path);

// The MAIN.SFX that play and extract read for a level that keeps its samples there: the
// file given with --sfx (read, or refused naming it), or the one beside the level. For other
// layouts an empty one, with a warning on warn when --sfx was given.
TMainSfx SfxFor(const TR2_Nivel& level, const std::string& levelPath, const std::string& sfxPath,
                std::ostream& warn);

// The kind, tag, section counts, texture counts and chunk sizes, the sound map, the sound
// details as the layout reads them (TR1 and TR2: 16-bit volume and chance, no radius or
// pitch) and the sample sizes.
Json DumpJson(const TR2_Nivel& level);
// The same as "key: value" lines.
void PrintDump(std::ostream& out, const Json& dump);

// One line of the slot list.
struct SlotRow {
    const SoundLayout* Layout = nullptr;
    int Slot = 0;
    std::string Name;                         // UTF-8
    std::string Error;                        // the slot names an entry that does not exist
    const TR2_SoundDetail* Detail = nullptr;  // nullptr: empty slot
    int DetailIndex = -1;
};

// The names file of the level's layout beside the program (SFX_TR4.txt when it has none),
// as UTF-8; missing or unreadable: empty names and a warning on warn.
std::vector<std::string> SlotNames(const TR2_Nivel& level, std::ostream& warn);
std::vector<SlotRow> SlotRows(const TR2_Nivel& level, const std::vector<std::string>& names);
Json SlotsJson(const std::vector<SlotRow>& rows);
void PrintSlots(std::ostream& out, const std::vector<SlotRow>& rows);

// What "set" changes; absent values stay.
using SlotChanges = DetailChanges;
bool NoChanges(const SlotChanges& c);
// Changes the slot's detail entry as the details panel does: the volume in percent of the
// layout's full scale, the chance as the game reads it (100 is always), the playing mode
// and the flags. Refuses an empty slot, a volume outside 0..100, a chance outside 1..100
// (naming the smallest chance the layout stores), a radius outside 0..255 or for a layout
// that has none, and a mode the layout lacks, storing nothing.
void ApplyChanges(TR2_Nivel& level, std::int32_t slot, const SlotChanges& changes);

// Which samples "extract" writes.
enum class ExtractWhat { Sample, Slot, All };
// Writes the samples and returns the names written. For one sample, target is a file
// name (".wav" added when it has no extension; it may be a symbolic link) unless it is an
// existing folder; for a slot or all samples, target is a folder (created when missing).
// Files in a folder are named sample_NNNN.wav after the sample's index, and stay inside
// it: a symbolic link in the folder where a file would go is refused, nothing written.
// sfx is the level's MAIN.SFX (SfxFor).
std::vector<std::string> Extract(const TR2_Nivel& level, ExtractWhat what, std::int32_t number,
                                 const std::string& target, const TMainSfx* sfx = nullptr);

template <typename Step>
auto AboutFile(const std::string& file, Step step) -> decltype(step()) {
    auto named = [&file](const std::string& message) {
        return message.find(file) != std::string::npos ? message : file + ": " + message;
    };
    try {
        return step();
    } catch (const UsageError&) {
        throw;
    } catch (const EInOutError& e) {
        throw EInOutError(e.ErrorCode, named(e.what()));
    } catch (const std::exception& e) {
        throw Exception(named(e.what()));
    }
}

}  // namespace cli
