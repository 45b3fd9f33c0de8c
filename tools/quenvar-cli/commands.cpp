/*
 * Implements the quenvar-cli commands on a loaded level: loading and writing with errors that name
 * the file, the dry-run switch, the dump and slot reports, "set", sample removal and extraction. A
 * file-scope flag bound to --dry-run by AddDryRunFlag is read by WriteLevel, DryRun and Wrote, so
 * it must be parsed before any command writes. Reports are built in two steps: DumpJson feeds
 * PrintDump, and SlotNames then SlotRows feed SlotsJson or PrintSlots. This lets the text and JSON
 * forms share one reading of the level. Commands that change a level check every refusal before
 * storing anything.
 */
#include "commands.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "platform/translate.h"
#include "tr_sonidos/sampleruns.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/soundnames.h"

namespace cli {

namespace {

// Maps FormatKind 0 to 5 to a label by index; any other value, negative or above 5, gives
// "unknown" rather than reading past the table.
const char* KindName(std::int32_t kind) {
    static const char* const names[] = {"none", "TR1", "TR2", "TR3", "TR4", "TR5"};
    return kind >= 0 && kind <= 5 ? names[kind] : "unknown";
}

Json ChunkJson(const TR4_Chunk& c) {
    return Json{{"uncompressed_size", c.UncompressedSize}, {"compressed_size", c.CompressedSize}};
}

// Zero-pads to at least `digits` hex digits with a "0x" prefix, so Hex(0x2D, 4) gives "0x002D".
// The 24-byte buffer holds "0x", sixteen digits and the terminator.
std::string Hex(std::uint64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

// Display width of UTF-8 text, counting code points.
std::size_t Width(const std::string& s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (C3 A9) counts as
    // one. PrintSlots uses this to pad names to a column.
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// A number with a fixed count of decimals.
std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// What the game makes of the record: the keys slots --json and dump --json add to the
// stored values.
void AddGameMeaning(Json& j, const SoundLayout& layout, const TR2_SoundDetail& d) {
    const GameSound g = GameSoundOf(layout, d);
    // Rounds the gain to a percent with one decimal: a gain of 0.1234 gives 123.4, rounded to 123,
    // then divided to 12.3.
    j["volume_in_game_percent"] = std::round(g.Gain * 1000) / 10;
    j["chance_in_game_percent"] = GameChancePercent(layout, d);
    j["always"] = g.Always;
    j["range_blocks"] = g.RangeBlocks;
    // Speed is added only for layouts that store a pitch, so the JSON keys differ by layout.
    if (layout.HasPitch) j["speed"] = g.Speed;
    j["mode"] = ModeWord(g.Mode);
    j["random_pitch"] = g.RandomPitch;
    j["random_volume"] = g.RandomVolume;
    j["no_panning"] = g.NoPanning;
}

// Bound to --dry-run by AddDryRunFlag; false until the command line sets it.
bool gDryRun = false;

std::string SampleFileName(std::int32_t index) {
    char buf[32];
    // Four digits at least, so index 7 gives sample_0007.wav; larger indexes simply take more
    // digits within the 32-byte buffer.
    std::snprintf(buf, sizeof buf, "sample_%04d.wav", static_cast<int>(index));
    return buf;
}

}  // namespace

// AboutFile makes any error the reader raises name `path`. Two refusals come back without an
// exception and are turned into errors here: the trailing-bytes status, and a level left with
// FormatKind 0 (the kind KindName calls "none").
TR2_Nivel LoadOrRefuse(const std::string& path) {
    TR2_Nivel level;
    std::int32_t status = AboutFile(path, [&] { return LoadLevel(level, path); });
    // The reader has shown its message box; a refused file leaves the level empty.
    if (status == LoadTrailingBytes)
        throw Exception(
            Format(Tr("cli", "%1: refused: the file goes on after its last sample"), path));
    if (level.FormatKind == 0)
        throw Exception(Format(Tr("cli", "%1: refused: not a level file it can read"), path));
    return level;
}

// Returns before touching the disk in a dry run, so neither the level nor MAIN.SFX is written.
// With sfx, SaveLevelWithSfx writes both; otherwise the level alone is saved in its own
// FormatKind.
void WriteLevel(TR2_Nivel& level, const std::string& path, TMainSfx* sfx) {
    if (gDryRun) return;
    AboutFile(path, [&] {
        if (sfx != nullptr)
            SaveLevelWithSfx(level, *sfx, path);
        else
            SaveLevel(level, path, level.FormatKind);
    });
}

// Only EFileLocked is caught, and rethrown as an Exception with the path and "nothing was
// written". Other errors from TFileLock pass unchanged.
TFileLock HoldForWriting(const std::string& path) {
    try {
        return TFileLock(path);
    } catch (const EFileLocked& e) {
        throw Exception(Format(Tr("cli", "%1: %2; nothing was written"), path, e.what()));
    }
}

void AddDryRunFlag(CLI::App* cmd) {
    // The flag writes straight into gDryRun, so DryRun, Wrote and WriteLevel all see the parsed
    // value.
    cmd->add_flag("--dry-run", gDryRun,
                  "Do everything and print the same lines, but write nothing (\"would write\" "
                  "instead of \"wrote\")");
}

bool DryRun() {
    return gDryRun;
}

std::string Wrote(const std::string& path) {
    // Picks the message by gDryRun, so a dry run reports "would write" for the same path.
    return Format(
        gDryRun ? Tr("cli", "would write %1 (dry run: nothing written)") : Tr("cli", "wrote %1"),
        path);
}

TMainSfx SfxFor(const TR2_Nivel& level, const std::string& levelPath, const std::string& sfxPath,
                std::ostream& warn) {
    // Layouts that do not keep samples in MAIN.SFX get a default TMainSfx. --sfx is then ignored,
    // with a warning only when it was given.
    const SoundLayout& layout = SoundLayoutOf(level);
    if (layout.Samples != SampleHome::MainSfx) {
        if (!sfxPath.empty())
            warn << "quenvar-cli: warning: "
                 << Format(Tr("cli",
                              "--sfx is not used: %1 levels keep their samples inside the "
                              "level"),
                           layout.Name)
                 << '\n';
        return {};
    }
    // Mapped: a command holds MAIN.SFX for moments and looks at a few of its images.
    if (sfxPath.empty()) return MainSfxBeside(level, levelPath, SfxHold::Map);
    return AboutFile(sfxPath, [&] { return TMainSfx::Load(sfxPath, SfxHold::Map); });
}

Json DumpJson(const TR2_Nivel& L) {
    const std::int32_t kind = L.FormatKind;
    // Json is ordered_json, so keys keep the order they are added in here. PrintDump prints them
    // in that order.
    Json j;
    j["kind"] = kind;
    j["kind_name"] = KindName(kind);
    j["version_tag"] = L.VersionTag;
    // TR4 and TR5 share the envelope's head and most sections; TR5 keeps its level data
    // uncompressed (its two sizes stand where TR4's level-data chunk has its own).
    const bool tr4Family = kind == 4 || kind == 5;
    if (tr4Family) {
        j["num_room_textiles"] = L.NumRoomTextiles;
        j["num_object_textiles"] = L.NumObjectTextiles;
        j["num_bump_textiles"] = L.NumBumpTextiles;
        j["chunks"] = Json{{"textiles32", ChunkJson(L.Textiles32Chunk)},
                           {"textiles16", ChunkJson(L.Textiles16Chunk)},
                           {"misc_textiles", ChunkJson(L.MiscTextilesChunk)},
                           {kind == 5 ? "level_data" : "geometry", ChunkJson(L.GeometryChunk)}};
        if (kind == 5) {
            j["lara_type"] = L.LaraType;
            j["weather_type"] = L.WeatherType;
        }
    } else {
        j["num_textiles"] = L.NumTextiles;
    }
    j["num_rooms"] = L.NumRooms;
    j["num_floor_data"] = L.NumFloorData;
    j["num_mesh_data"] = L.NumMeshData;
    j["num_mesh_pointers"] = L.NumMeshPointers;
    j["num_animations"] = L.NumAnimations;
    j["num_state_changes"] = L.NumStateChanges;
    j["num_anim_dispatches"] = L.NumAnimDispatches;
    j["num_anim_commands"] = L.NumAnimCommands;
    j["num_mesh_trees"] = L.NumMeshTrees;
    j["num_frames"] = L.NumFrames;
    j["num_moveables"] = L.NumMoveables;
    j["num_static_meshes"] = L.NumStaticMeshes;
    j["num_object_textures"] = L.NumObjectTextures;
    j["num_sprite_textures"] = L.NumSpriteTextures;
    j["num_sprite_sequences"] = L.NumSpriteSequences;
    j["num_cameras"] = L.NumCameras;
    if (tr4Family) j["num_flyby_cameras"] = L.NumFlybyCameras;
    j["num_sound_sources"] = L.NumSoundSources;
    j["num_boxes"] = L.NumBoxes;
    j["num_overlaps"] = L.NumOverlaps;
    j["num_animated_textures"] = L.NumAnimatedTextures;
    j["num_items"] = L.NumItems;
    // TR4 and TR5 report AI objects; TR1 to TR3 report cinematic frames instead, never both.
    if (tr4Family)
        j["num_ai_objects"] = L.NumAIObjects;
    else
        j["num_cinematic_frames"] = L.NumCinematicFrames;
    j["num_demo_data"] = L.NumDemoData;
    j["num_sound_details"] = L.NumSoundDetails;
    if (kind == 1) j["num_raw_sample_bytes"] = L.NumRawSampleBytes;
    j["num_sample_indices"] = L.NumSampleIndices;
    if (tr4Family) j["num_samples"] = L.NumSamples;

    // TR1 to TR3: the bytes after the level's end, carried as they are.
    if (kind >= 1 && kind <= 3) j["bytes_after_level"] = L.Appended.size();
    if (kind == 4) {
        // Community levels: the engine-extension block carried after the last sample.
        j["extension_block"] = !L.ExtensionBlock.empty();
        j["extension_block_length"] = L.ExtensionBlock.size();
    }
    // The map as the level holds it (for TR1 the slot list's view of SoundMapTR1).
    j["sound_map_length"] = L.SoundMap.size();
    j["sound_map"] = L.SoundMap;
    if (kind == 1) j["sound_map_tr1"] = L.SoundMapTR1;
    // Each record as the layout reads it: TR1 and TR2 records have a 16-bit volume and
    // chance and no radius or pitch.
    const SoundLayout& layout = SoundLayoutOf(L);
    Json details = Json::array();
    for (const auto& d : L.SoundDetails) {
        // Volume and chance go through the layout's readers, so the numbers match how that kind
        // stores them, not the raw fields.
        Json e{{"sample", d.Sample}, {"volume", VolumeValue(layout, d)}};
        if (layout.HasRadius) e["radius"] = d.Radius;
        e["chance"] = ChanceValue(layout, d);
        if (layout.HasPitch) e["pitch"] = d.Pitch;
        e["flags"] = d.Flags;
        AddGameMeaning(e, layout, d);
        details.push_back(std::move(e));
    }
    j["sound_details"] = std::move(details);
    Json samples = Json::array();
    for (const auto& s : L.Samples)
        samples.push_back(
            {{"uncompressed_size", s.UncompressedSize}, {"compressed_size", s.CompressedSize}});
    j["samples"] = std::move(samples);
    return j;
}

void PrintDump(std::ostream& out, const Json& dump) {
    // Dispatches on the JSON type rather than on known keys. A new key added to DumpJson prints
    // without change here, as long as it is a scalar, an object of sizes or an array.
    for (const auto& [key, value] : dump.items()) {
        if (key == "version_tag") {
            // version_tag is the one key given special treatment, shown as eight hex digits
            // instead of a decimal number.
            out << key << ": " << Hex(value.get<std::uint64_t>(), 8) << '\n';
        } else if (value.is_object()) {  // the chunks
            out << key << ":\n";
            // Assumes every member of an object value has uncompressed_size and compressed_size;
            // "chunks" is the only object DumpJson adds.
            for (const auto& [name, sizes] : value.items())
                out << "  " << name << ": uncompressed " << sizes["uncompressed_size"]
                    << ", compressed " << sizes["compressed_size"] << '\n';
        } else if (value.is_array()) {
            out << key << ": " << value.size() << " entries\n";
            for (std::size_t i = 0; i < value.size(); ++i) {
                const Json& v = value[i];
                if (v.is_object()) {
                    out << "  [" << i << "]";
                    for (const auto& [field, x] : v.items())
                        out << ' ' << field << ' '
                            << (field == "flags" ? Hex(x.get<std::uint64_t>(), 4) : x.dump());
                    out << '\n';
                } else {  // numbers, sixteen a row
                    // Number arrays (the sound maps) print sixteen per row, each row headed by its
                    // first index. With 20 entries, row "[  0]" has 16 values and row "[ 16]" has
                    // 4; an empty array prints only its "0 entries" line.
                    if (i % 16 == 0) out << "  [" << std::setw(3) << i << "]";
                    out << ' ' << std::setw(4) << v.dump();
                    if (i % 16 == 15 || i + 1 == value.size()) out << '\n';
                }
            }
        } else {
            // Top-level strings such as kind_name print without quotes; numbers and booleans print
            // through dump().
            out << key << ": " << (value.is_string() ? value.get<std::string>() : value.dump())
                << '\n';
        }
    }
}

std::vector<std::string> SlotNames(const TR2_Nivel& level, std::ostream& warn) {
    // The vector is sized to SoundNamesHighest + 1 before loading, so slots up to that number
    // always have an entry, empty when unnamed.
    std::vector<std::string> names(SoundNamesHighest + 1);
    const std::string file = SoundLayoutOf(level).NamesFile;
    try {
        LoadSoundNames(names, SoundNamesHighest, ExecutablePath(), file);
    } catch (const EInOutError& e) {
        // When the layout's names file differs from SoundNamesFile, the warning names both files.
        // The command goes on with whatever names the vector holds.
        warn << "quenvar-cli: warning: "
             << (file != SoundNamesFile
                     ? Format(Tr("cli",
                                 "cannot read the slot names file %1 or %2 (%3); the names "
                                 "stay empty"),
                              file, SoundNamesFile, e.what())
                     : Format(Tr("cli",
                                 "cannot read the slot names file %1 (%2); the names stay "
                                 "empty"),
                              file, e.what()))
             << '\n';
    }
    // Names are converted from CP1252 to UTF-8 afterwards, so SlotRow::Name and the JSON "name"
    // are UTF-8.
    for (auto& n : names) n = Cp1252ToUtf8(n);
    return names;
}

std::vector<SlotRow> SlotRows(const TR2_Nivel& level, const std::vector<std::string>& names) {
    std::vector<SlotRow> rows;
    // The slots the level's file has: 256 for TR1, whose model keeps a longer map.
    const std::size_t count =
        std::min(level.SoundMap.size(), static_cast<std::size_t>(SlotsInFile(level)));
    for (std::size_t s = 0; s < count; ++s) {
        SlotRow row;
        row.Layout = &SoundLayoutOf(level);
        row.Slot = static_cast<int>(s);
        // Slots past the names vector keep an empty name rather than failing.
        if (s < names.size()) row.Name = names[s];
        try {
            // A record index that SlotEntry rejects with ESoundError becomes the row's Error.
            // Detail stays nullptr and the row is still listed.
            row.Detail = SlotEntry(level, row.Slot);
            if (row.Detail) row.DetailIndex = level.SoundMap[s];
        } catch (const ESoundError& e) {
            row.Error = e.what();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Json SlotsJson(const std::vector<SlotRow>& rows) {
    Json list = Json::array();
    for (const auto& r : rows) {
        // "empty" is true whenever Detail is nullptr, which includes rows that also carry "error".
        Json j{{"slot", r.Slot}, {"name", r.Name}, {"empty", r.Detail == nullptr}};
        if (!r.Error.empty()) j["error"] = r.Error;
        if (const TR2_SoundDetail* d = r.Detail) {
            j["detail"] = r.DetailIndex;
            j["volume_percent"] = VolumePercent(*r.Layout, *d);
            j["chance_percent"] = ChancePercent(*r.Layout, *d);
            if (r.Layout->HasRadius) j["radius"] = d->Radius;
            // The flag booleans are read from the raw Flags bits. "pitch" here is the flag, while
            // the stored pitch byte appears as "pitch_value" only for layouts that have one.
            j["loop"] = (d->Flags & FlagLoop) != 0;
            j["radio"] = (d->Flags & FlagRadio) != 0;
            j["variable"] = (d->Flags & FlagVariable) != 0;
            j["pitch"] = (d->Flags & FlagPitch) != 0;
            j["user_defined"] = (d->Flags & FlagUserDefined) != 0;
            j["first_sample"] = d->Sample;
            j["sample_count"] = SampleCount(*d);
            j["flags"] = d->Flags;
            if (r.Layout->HasPitch) j["pitch_value"] = PitchOf(*d);
            AddGameMeaning(j, *r.Layout, *d);
        }
        list.push_back(std::move(j));
    }
    return list;
}

void PrintSlots(std::ostream& out, const std::vector<SlotRow>& rows) {
    for (const auto& r : rows) {
        // Pads the name to 24 display columns using Width. Longer names get no padding and push
        // the rest of the line right.
        out << std::setw(3) << r.Slot << "  " << r.Name
            << std::string(Width(r.Name) < 24 ? 24 - Width(r.Name) : 0, ' ') << "  ";
        // An error row prints only its message; empty slots print "vacio". Neither gets the value
        // columns.
        if (!r.Error.empty()) {
            out << "error: " << r.Error << '\n';
            continue;
        }
        const TR2_SoundDetail* d = r.Detail;
        if (d == nullptr) {
            out << "vacio\n";
            continue;
        }
        // The stored values with what the game makes of them.
        const SoundLayout& layout = *r.Layout;
        const GameSound g = GameSoundOf(layout, *d);
        const std::string chance =
            g.Always ? "always" : std::to_string(GameChancePercent(layout, *d)) + "%";
        out << "vol " << std::setw(3) << VolumePercent(layout, *d) << "% (game " << std::setw(5)
            << Fixed(g.Gain * 100, 1) << "%)  chance " << std::setw(6) << chance << "  radius "
            << std::setw(3) << (layout.HasRadius ? std::to_string(d->Radius) : std::string("-"))
            << " (" << g.RangeBlocks << " blocks)  pitch " << std::setw(4)
            << (layout.HasPitch ? std::to_string(PitchOf(*d)) : std::string("-"));
        if (layout.HasPitch) out << " (x" << Fixed(g.Speed, 2) << ')';
        out << "  mode " << ModeWord(g.Mode) << "  random-pitch=" << g.RandomPitch
            << " random-volume=" << g.RandomVolume << " no-panning=" << g.NoPanning << "  samples ";
        // The sample range is inclusive: Sample 12 with a count of 3 prints "12-14".
        int count = SampleCount(*d);
        if (count == 0)
            out << "none";
        else
            out << d->Sample << '-' << (d->Sample + count - 1);
        if (d->Flags & FlagUserDefined) out << "  user-defined";
        out << '\n';
    }
}

bool NoChanges(const SlotChanges& c) {
    // True when none of the "set" options was given; used to spot a "set" with nothing to change.
    return !c.VolumePercent && !c.ChancePercent && !c.GameChance && !c.Radius && !c.Loop &&
           !c.Radio && !c.Variable && !c.Pitch && !c.PitchValue && !c.Mode && !c.NoPanning;
}

namespace {

// Refuses a slot the level's file does not have (TR1's model keeps a longer map).
void RequireSlot(const TR2_Nivel& level, std::int32_t slot) {
    // Checked against the slots the file stores, not the map length, so for TR1 a slot beyond 255
    // is refused even when the model's map has it.
    if (slot < 0 || slot >= SlotsInFile(level))
        throw Exception(Format(Tr("cli", "slot %1 does not exist in this level (0 to %2)"), slot,
                               SlotsInFile(level) - 1));
}

// Refuses, with the option's name, a value the layout cannot store.
void RequireStorable(const SoundLayout& layout, const SlotChanges& c) {
    // Reports only the first field FirstRefusedField finds. A command with several bad options
    // names one of them per run.
    auto refused = FirstRefusedField(layout, c);
    if (!refused) return;
    switch (refused->Field) {
        case SoundField::Volume:
            throw UsageError(Tr("cli", "--volume must be a percentage from 0 to 100"));
        case SoundField::Chance:
            throw UsageError(Tr("cli", "--chance must be a percentage from 0 to 100"));
        case SoundField::Radius:
            // Exists tells apart a value out of range for a field the layout has from a field the
            // layout lacks altogether.
            if (refused->Exists) throw UsageError(Tr("cli", "--radius must lie from 0 to 255"));
            throw UsageError(Format(Tr("cli",
                                       "--radius: %1 levels have no radius (their volume and "
                                       "chance are 16-bit)"),
                                    layout.Name));
        case SoundField::Pitch:
            if (refused->Exists)
                throw UsageError(Tr("cli", "--pitch-shift must lie from -128 to 127"));
            throw UsageError(Format(Tr("cli",
                                       "--pitch-shift: %1 levels have no pitch byte (their volume "
                                       "and chance are 16-bit)"),
                                    layout.Name));
        case SoundField::GameChance:
            throw UsageError(Format(
                Tr("cli",
                   "--chance must be a percentage from 1 to 100 (100 is always): 0% is no chance "
                   "the game has; the smallest a %1 level stores is %2%"),
                layout.Name,
                Fixed(SmallestChance(layout) * 100, SmallestChance(layout) < 0.001 ? 3 : 2)));
    }
}

// Refuses, with the option's name, a playing mode the layout does not have.
void RequirePlayMode(const SoundLayout& layout, const SlotChanges& c) {
    // Asks the core about the mode alone; an empty refusal text means the mode is accepted, as is
    // a change with no mode.
    if (!c.Mode || ChangesRefusal(layout, {.Mode = c.Mode}).empty()) return;
    std::string modes;
    // Builds the accepted modes as a comma-separated list for the message.
    for (PlayMode m : ModesOf(layout))
        modes += std::string(modes.empty() ? "" : ", ") + ModeWord(m);
    throw UsageError(Format(Tr("cli", "--mode %1: %2 levels have no such mode; theirs are %3"),
                            ModeWord(*c.Mode), layout.Name, modes));
}

}  // namespace

std::vector<std::int32_t> SlotList(const std::string& text, const std::string& what) {
    // Adds "(in TEXT)" unless the reason already starts with the whole text. For the input "abc",
    // "abc is not a slot number" is not repeated.
    auto refuse = [&](const std::string& why) {
        throw UsageError(what + ": " + why +
                         (why.find(text) == 0 ? "" : " " + Format(Tr("cli", "(in %1)"), text)));
    };
    auto number = [&](std::string_view item) {
        std::int32_t v = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        // The empty check comes before the from_chars result is looked at, so "5," and "5-" are
        // refused as empty items.
        if (item.empty()) refuse(Tr("cli", "an empty item is no slot number"));
        if (ec != std::errc() || end != item.data() + item.size())
            refuse(Format(Tr("cli", "%1 is not a slot number"), item));
        // Negative values parse but fall outside 0..MaxListedSlot, so "-5" is refused as "not a
        // slot".
        if (v < 0 || v > MaxListedSlot)
            refuse(Format(Tr("cli", "%1 is not a slot (0 to %2)"), v, MaxListedSlot));
        return v;
    };
    std::vector<std::int32_t> slots;
    // One mark per possible slot catches duplicates across items and overlapping ranges. In
    // "10-12,11", slot 11 is refused as listed twice.
    std::vector<bool> listed(std::size_t(MaxListedSlot) + 1);
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t dash = item.find('-', 1);  // "-5" is a number, not a range
        const std::int32_t first = number(item.substr(0, dash));
        // With no dash the item is a single slot; "10-20" expands to 10 through 20 in rising
        // order.
        const std::int32_t last = dash == item.npos ? first : number(item.substr(dash + 1));
        if (last < first) refuse(Format(Tr("cli", "the range %1 runs backwards"), item));
        for (std::int32_t s = first; s <= last; ++s) {
            if (listed[std::size_t(s)]) refuse(Format(Tr("cli", "slot %1 is listed twice"), s));
            listed[std::size_t(s)] = true;
            slots.push_back(s);
        }
        // The last item is the one with no comma after it. An empty text is a single empty item
        // and is refused.
        if (comma == rest.npos) break;
        rest.remove_prefix(comma + 1);
    }
    return slots;
}

SetResult ApplyChangesToSlots(TR2_Nivel& level, const std::vector<std::int32_t>& slots,
                              const SlotChanges& c) {
    const SoundLayout& layout = SoundLayoutOf(level);
    // Every check runs before any record is touched: the stored values, the mode, then every
    // listed slot. A refusal leaves the level unchanged.
    RequireStorable(layout, c);
    RequirePlayMode(layout, c);
    SetResult r;
    std::vector<std::size_t> records;
    for (std::int32_t s : slots) RequireSlot(level, s);
    for (std::int32_t s : slots) {
        // Empty slots are collected, never given a record; only the record indexes of slots with
        // sound are gathered.
        if (SlotEntry(level, s) == nullptr) {
            r.Empty.push_back(s);
            continue;
        }
        r.Changed.push_back(s);
        records.push_back(std::size_t(level.SoundMap[std::size_t(s)]));
    }
    if (slots.size() == 1 && r.Changed.empty())
        throw Exception(
            Format(Tr("cli", "slot %1 is empty (vacio): add a sample first"), slots[0]));
    if (r.Changed.empty())
        throw Exception(Tr("cli",
                           "none of the listed slots has sound (all are empty, vacio): nothing "
                           "to change"));
    // Sorting and dropping duplicates makes slots that share a record change it once. If slots 3
    // and 7 both map to record 5, record 5 is changed a single time.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    // A sorted copy of the list is kept for binary_search, so slots the user listed are not
    // reported as AlsoChanged.
    std::vector<std::int32_t> listed = slots;
    std::sort(listed.begin(), listed.end());
    for (std::size_t e : records) {
        ApplyDetailChanges(layout, level.SoundDetails[e], c);
        for (std::int32_t other : OtherSlotsOfRecord(level, e, -1))
            if (!std::binary_search(listed.begin(), listed.end(), other))
                r.AlsoChanged.push_back(other);
    }
    // AlsoChanged is sorted, while Changed and Empty keep the order in which the slots were
    // listed.
    std::sort(r.AlsoChanged.begin(), r.AlsoChanged.end());
    return r;
}

SampleRemoval RemoveSample(TR2_Nivel& level, std::int32_t slot, std::int32_t index, TMainSfx* sfx) {
    RequireWritableSamples(level, sfx);  // TR2/TR3: the store's reason before anything else
    RequireSlot(level, slot);
    const TR2_SoundDetail* d = SlotEntry(level, slot);
    if (d == nullptr)
        throw Exception(Format(Tr("cli", "slot %1 is empty (vacio): no sample to remove"), slot));
    // The offset is computed in 64 bits so the subtraction cannot overflow. With Sample 12 and a
    // count of 3, index 13 gives place 1, and index 15 is refused with "(12-14)".
    const std::int64_t place = std::int64_t{index} - d->Sample;
    if (place < 0 || place >= SampleCount(*d))
        throw Exception(
            SampleCount(*d) == 0
                ? Format(Tr("cli", "sample %1 is not one of slot %2's samples (it has none)"),
                         index, slot)
                : Format(Tr("cli", "sample %1 is not one of slot %2's samples (%3-%4)"), index,
                         slot, d->Sample, d->Sample + SampleCount(*d) - 1));
    // The core receives the position within the slot, not the store index.
    return RemoveSampleFromSlot(level, slot, static_cast<std::int32_t>(place), sfx);
}

std::string RemovalLine(std::int32_t slot, const SampleRemoval& r) {
    std::string line =
        Format(r.RemovedFromLevel
                   ? Tr("cli",
                        "slot %1: sample %2 removed (it left the level; the samples behind it are "
                        "renumbered)")
                   : Tr("cli",
                        "slot %1: sample %2 removed from the slot (it stays in the level for the "
                        "records that use it)"),
               slot, r.Sample);
    // When the slot's record was shared, the removal gave the slot a record of its own. The
    // message lists the slots still on the old record, using singular or plural wording by their
    // count.
    if (r.NewEntry)
        line += "; " + Format(r.KeptBy.size() == 1
                                  ? Tr("cli",
                                       "slot %1 keeps the shared record, slot %2 has record %3 "
                                       "of its own")
                                  : Tr("cli",
                                       "slots %1 keep the shared record, slot %2 has record %3 "
                                       "of its own"),
                              NumberRanges(r.KeptBy), slot, r.Entry);
    // Copied counts samples duplicated to keep the slot's samples contiguous; zero adds nothing to
    // the line.
    if (r.Copied)
        line +=
            "; " + Format(r.Copied == 1 ? Tr("cli",
                                             "%1 sample copied so that the slot's samples stay "
                                             "one run")
                                        : Tr("cli",
                                             "%1 samples copied so that the slot's samples stay "
                                             "one run"),
                          r.Copied);
    return line;
}

std::vector<std::string> Extract(const TR2_Nivel& level, ExtractWhat what, std::int32_t number,
                                 const std::string& target, const TMainSfx* sfx) {
    namespace fs = std::filesystem;
    std::vector<std::int32_t> indexes;
    // Sample takes `number` as a store index; Slot expands to the slot's whole run; All takes
    // every index of the store.
    switch (what) {
        case ExtractWhat::Sample:
            indexes.push_back(number);
            break;
        case ExtractWhat::Slot: {
            const TR2_SoundDetail* d = SlotEntry(level, number);
            if (d == nullptr)
                throw Exception(Format(Tr("cli", "slot %1 is empty (vacio)"), number));
            if (SampleCount(*d) == 0)
                throw Exception(Format(Tr("cli", "slot %1 has no samples"), number));
            for (int k = 0; k < SampleCount(*d); ++k) indexes.push_back(d->Sample + k);
            break;
        }
        case ExtractWhat::All: {
            auto store = SamplesOf(level, sfx);
            // A store that cannot be read raises its own reason before any index is gathered.
            if (!store->Readable()) throw ESoundError(store->WhyNotReadable());
            for (std::size_t i = 0; i < store->Count(); ++i)
                indexes.push_back(static_cast<std::int32_t>(i));
            break;
        }
    }
    // Every sample is reached before the first file is written.
    std::vector<std::span<const std::uint8_t>> samples;
    for (std::int32_t i : indexes) samples.push_back(SampleImage(level, i, sfx));

    std::vector<std::string> written;
    // A single sample goes to `target` as a file unless target is an existing folder, in which
    // case it is named like the folder case.
    if (what == ExtractWhat::Sample && !fs::is_directory(target)) {
        AboutFile(target, [&] { ExtractSample(samples.front(), target); });
        // The reported name has ".wav" added when the target has no extension.
        written.push_back(ExtractFileExt(target).empty() ? target + ".wav" : target);
        return written;
    }
    std::vector<std::string> names;
    for (std::int32_t i : indexes) names.push_back(SampleFileName(i));
    // Every file name is checked before the folder is created. A link or other non-regular node
    // where a sample would go refuses the whole extraction with nothing written.
    if (const InTheWay in = FirstInTheWay(target, names); !in.Name.empty())
        throw Exception(Format(
            in.Kind == NodeKind::Link ? Tr("cli", "%1 is %2: extract writes only inside %3")
                                      : Tr("cli",
                                           "%1 is %2: extract writes only folders and regular "
                                           "files"),
            (fs::path(target) / in.Name).string(), NodeKindText(in.Kind), target));
    AboutFile(target, [&] { fs::create_directories(target); });
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const std::string name = (fs::path(target) / names[k]).string();
        // Each file is written through ReplaceFileInside, which keeps it inside `target`; errors
        // name the file being written.
        AboutFile(name, [&] { ReplaceFileInside(target, names[k], {&samples[k], 1}); });
        written.push_back(name);
    }
    return written;
}

}  // namespace cli
