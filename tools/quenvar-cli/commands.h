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

#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace CLI {
class App;
}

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
// error names the file. sfx: the level's MAIN.SFX, written first with the images the
// level names that it lacks (SaveLevelWithSfx). In a dry run it writes nothing.
void WriteLevel(TR2_Nivel& level, const std::string& path, TMainSfx* sfx = nullptr);

// Holds the file a command is going to write (TFileLock), taken before the command reads
// anything and kept until it is done, so that two commands changing one level at once
// cannot both start from the same contents: the second waits, and after a while is
// refused with nothing written, naming the file.
TFileLock HoldForWriting(const std::string& path);

// --dry-run, which every command that writes a level takes: the command does all its work
// and prints its lines, but writes nothing (WriteLevel does nothing).
void AddDryRunFlag(CLI::App* cmd);
bool DryRun();
// What a command prints once it has written a level: "wrote FILE", or in a dry run "would
// write FILE (dry run: nothing written)".
std::string Wrote(const std::string& path);

// The MAIN.SFX that a command reads (and writes, when it adds samples) for a level that
// keeps its samples there: the file given with --sfx (read, or refused naming it), or the
// one beside the level. For other layouts an empty one, with a warning on warn when --sfx
// was given.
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
// A list of slots: numbers and ranges separated by commas ("10-20,35,40"), in the order
// given. Refuses (UsageError, naming `what`) an empty item, text that is no number, a
// range that runs backwards, a slot listed twice and numbers above MaxListedSlot (no map
// is longer).
inline constexpr std::int32_t MaxListedSlot = 65535;
std::vector<std::int32_t> SlotList(const std::string& text, const std::string& what);

// What ApplyChangesToSlots did.
struct SetResult {
    std::vector<std::int32_t> Changed;      // the listed slots with sound, as listed
    std::vector<std::int32_t> Empty;        // listed slots without sound, left as they are
    std::vector<std::int32_t> AlsoChanged;  // slots not listed that share a changed record
};
// Changes the records of the listed slots that have sound as the details panel does (the
// volume in percent of the layout's full scale, the chance as the game reads it: 100 is
// always), each record once; empty slots are left as they are, never given a record.
// Refuses, storing nothing: values outside 0..100, 0..255 and -128..127, a chance outside
// 1..100 (naming the smallest chance the layout stores), a radius or pitch for a layout
// that has none, a playing mode the layout lacks, a slot outside the map, and a list none
// of whose slots has sound ("slot N is empty" for a list of one).
SetResult ApplyChangesToSlots(TR2_Nivel& level, const std::vector<std::int32_t>& slots,
                              const SlotChanges& changes);

// Takes sample `index` (a number of the level's store, as "slots" lists them) out of the
// slot through the core's RemoveSampleFromSlot, which refuses the slot's last sample and
// samples that cannot change. Refuses an index that is not one of the slot's samples.
// sfx: the level's MAIN.SFX (TR2, TR3), which the sample only leaves the list of.
SampleRemoval RemoveSample(TR2_Nivel& level, std::int32_t slot, std::int32_t index,
                           TMainSfx* sfx = nullptr);
// What a removal did, as one line: "slot 8: sample 7 removed (it left the level; the
// samples behind it are renumbered)".
std::string RemovalLine(std::int32_t slot, const SampleRemoval& r);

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
        throw EInOutError(e.ErrorCode, named(ReasonOf(e)));
    } catch (const std::exception& e) {
        throw Exception(named(e.what()));
    }
}

}  // namespace cli
