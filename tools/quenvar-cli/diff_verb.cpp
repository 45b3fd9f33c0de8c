/*
 * Adds the diff subcommand, which compares the sound sets of two levels and turns the result into
 * text lines or a JSON object. The callback does no work itself: it stores a closure in run. That
 * closure loads both levels and their MAIN.SFX files, calls DiffLevels once, and reads the slot
 * names. It then hands the one LevelDifference to PrintDiff or DiffJson. Both printers build their
 * strings from the same helpers (Notes, NameOf, ChangeKey and the field keys), so the text and
 * JSON forms report the same notes, names and change kinds. The closure returns the exit status.
 */
#include "diff_verb.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "batch.h"
#include "commands.h"
#include "compare/leveldiff.h"
#include "platform/text.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"

namespace cli {

namespace {

// Stable snake_case keys for the JSON "field" member. OtherFlags breaks out to the return after
// the switch, so every path ends in a string.
const char* FieldKey(DiffField f) {
    switch (f) {
        case DiffField::Record:
            return "record";
        case DiffField::Volume:
            return "volume";
        case DiffField::Chance:
            return "chance";
        case DiffField::Radius:
            return "radius";
        case DiffField::Pitch:
            return "pitch";
        case DiffField::Mode:
            return "mode";
        case DiffField::RandomVolume:
            return "random_volume";
        case DiffField::RandomPitch:
            return "random_pitch";
        case DiffField::NoPanning:
            return "no_panning";
        case DiffField::OtherFlags:
            break;
    }
    return "other_flags";
}

// Words for the text report. Fields whose key already reads well (volume, chance, mode) reach
// default and reuse FieldKey.
const char* FieldWords(DiffField f) {
    switch (f) {
        case DiffField::Record:
            return "map value";
        case DiffField::Radius:
            return "range in blocks";
        case DiffField::Pitch:
            return "speed (pitch)";
        case DiffField::RandomVolume:
            return "random volume (Variable)";
        case DiffField::RandomPitch:
            return "random pitch (Pitch)";
        case DiffField::NoPanning:
            return "no panning";
        case DiffField::OtherFlags:
            return "other flag bits";
        default:
            return FieldKey(f);
    }
}

// One side of a field: "50 %", "8", "on", "-1".
std::string Shown(DiffField f, const std::optional<std::int64_t>& stored,
                  const std::string& shown) {
    // A side with no stored value prints "-". Fields that IsFlagBit accepts print on/off for any
    // nonzero or zero value. Other fields print the meaning text, or the raw number when that text
    // is empty: stored 200 with shown "78 %" gives "78 %", and stored 8 with shown "" gives "8".
    if (!stored) return "-";
    if (IsFlagBit(f)) return *stored ? "on" : "off";
    return shown.empty() ? std::to_string(*stored) : shown;
}

// "volume 50 % → 78 % (128 → 200)": the meanings, then the stored values when they say
// more; one side alone for a slot added or removed ("volume 78 % (200)").
std::string Change(const FieldDifference& d) {
    // The old side is written whenever it exists, and the arrow only when both sides exist. A
    // removed slot therefore reads "volume 50 %" and an added one "volume 78 %".
    std::string text = FieldWords(d.Field) + std::string(" ");
    const bool both = d.OldStored && d.NewStored;
    if (both || d.OldStored) text += Shown(d.Field, d.OldStored, d.OldShown);
    if (both) text += " → ";
    if (d.NewStored) text += Shown(d.Field, d.NewStored, d.NewShown);
    // The raw stored numbers follow in parentheses, in the same old/arrow/new layout, only when
    // StoredSaysMore is true, as in "volume 50 % → 78 % (128 → 200)".
    if (d.StoredSaysMore()) {
        text += " (";
        if (d.OldStored) text += std::to_string(*d.OldStored);
        if (both) text += " → ";
        if (d.NewStored) text += std::to_string(*d.NewStored);
        text += ")";
    }
    return text;
}

// For example, Sample(3, 1024) gives "sample 3 (1024 bytes)".
std::string Sample(std::int64_t index, std::size_t bytes) {
    return "sample " + std::to_string(index) + " (" + std::to_string(bytes) + " bytes)";
}

// A negative place means that side has no sample. Place(-1, 7) gives "place 7", Place(4, 4) gives
// "place 4", and Place(4, 7) gives "place 4 → 7".
std::string Place(int oldPlace, int newPlace) {
    if (oldPlace < 0) return "place " + std::to_string(newPlace);
    if (newPlace < 0 || newPlace == oldPlace) return "place " + std::to_string(oldPlace);
    return "place " + std::to_string(oldPlace) + " → " + std::to_string(newPlace);
}

std::string SampleLine(const SampleDifference& s) {
    using K = SampleDifference::Kind;
    // Added and Removed return here. Changed breaks out to the two forms below.
    switch (s.Change) {
        case K::Added:
            return "sample added at " + Place(-1, s.NewPlace) + ": " +
                   Sample(s.NewIndex, s.NewBytes);
        case K::Removed:
            return "sample removed from " + Place(s.OldPlace, -1) + ": " +
                   Sample(s.OldIndex, s.OldBytes);
        case K::Changed:
            break;
    }
    // When either side has a decoded size, the line says the bytes are the same and shows the
    // decoded sizes, with "-" for a side that has none.
    if (s.OldDecoded || s.NewDecoded)
        return "sample at " + Place(s.OldPlace, s.NewPlace) + ": the same bytes, decoded size " +
               (s.OldDecoded ? std::to_string(*s.OldDecoded) : "-") + " → " +
               (s.NewDecoded ? std::to_string(*s.NewDecoded) : "-") + " (" +
               Sample(s.OldIndex, s.OldBytes) + " → " + Sample(s.NewIndex, s.NewBytes) + ")";
    return "sample at " + Place(s.OldPlace, s.NewPlace) +
           " changed: " + Sample(s.OldIndex, s.OldBytes) + " → " + Sample(s.NewIndex, s.NewBytes);
}

// "slot " for exactly one entry, "slots " otherwise, followed by NumberRanges of the list.
std::string SlotsWord(const std::vector<std::int32_t>& slots) {
    return (slots.size() == 1 ? "slot " : "slots ") + NumberRanges(slots);
}

const char* ChangeKey(SlotDifference::Kind k) {
    switch (k) {
        case SlotDifference::Kind::Added:
            return "added";
        case SlotDifference::Kind::Removed:
            return "removed";
        case SlotDifference::Kind::Changed:
            break;
    }
    return "changed";
}

const char* SampleChangeKey(SampleDifference::Kind k) {
    switch (k) {
        case SampleDifference::Kind::Added:
            return "added";
        case SampleDifference::Kind::Removed:
            return "removed";
        case SampleDifference::Kind::Changed:
            break;
    }
    return "changed";
}

// The JSON value of outside_sound_set. OtherLayout falls through to the return after the switch.
const char* OutsideKey(OutsideSoundSet o) {
    switch (o) {
        case OutsideSoundSet::Identical:
            return "identical";
        case OutsideSoundSet::Different:
            return "different";
        case OutsideSoundSet::OtherLayout:
            break;
    }
    return "other_layout";
}

// What the report says before the slots: other layouts, samples that could not be read.
std::vector<std::string> Notes(const LevelDifference& d, const std::string& a,
                               const std::string& b) {
    // Shared by PrintDiff and DiffJson, so the text "note:" lines and the JSON "notes" array hold
    // the same strings in the same order: layout first, then A's samples, then B's.
    std::vector<std::string> notes;
    if (!d.SameLayout())
        notes.push_back(std::string("the levels have different layouts (") + d.LayoutA->Name +
                        ", " + d.LayoutB->Name +
                        "): fields are compared by what they mean, samples by content");
    // Pairs each file name with its unreadable-samples reason, A before B. Only a side with a
    // non-empty reason adds a note.
    for (const auto& [file, why] : {std::pair{a, d.SamplesUnreadableA}, {b, d.SamplesUnreadableB}})
        if (!why.empty())
            notes.push_back("the samples of " + file + " cannot be read (" + why +
                            "): samples are compared by the numbers the levels store");
    return notes;
}

// The slot's name in the level that has it (the second when both do).
std::string NameOf(std::int32_t slot, const std::vector<std::string>& a,
                   const std::vector<std::string>& b) {
    // A slot past the end of the list gives an empty name. A negative slot converts to a very
    // large size_t, so it also gives an empty name.
    const auto at = [slot](const std::vector<std::string>& names) {
        return std::size_t(slot) < names.size() ? names[std::size_t(slot)] : std::string();
    };
    // B's name wins. A's is used when B has none, for example for a slot that exists only in A.
    return at(b).empty() ? at(a) : at(b);
}

void PrintDiff(std::ostream& out, const LevelDifference& d, const std::string& a,
               const std::string& b, const std::vector<std::string>& namesA,
               const std::vector<std::string>& namesB) {
    // Header lines in the style of a unified diff: "---" for the old level, "+++" for the new,
    // each with its layout name and slot count.
    out << "--- " << a << " (" << d.LayoutA->Name << ", " << d.SlotsA << " slots)\n";
    out << "+++ " << b << " (" << d.LayoutB->Name << ", " << d.SlotsB << " slots)\n";
    for (const std::string& note : Notes(d, a, b)) out << "note: " << note << '\n';
    for (const SlotDifference& s : d.Slots) {
        out << "slot " << s.Slot;
        if (const std::string name = NameOf(s.Slot, namesA, namesB); !name.empty())
            out << " " << name;
        out << ": " << ChangeKey(s.Change) << '\n';
        // A changed slot gets one line per field. An added or removed slot has only one side, so
        // its fields share a single comma-joined line.
        if (s.Change == SlotDifference::Kind::Changed) {
            for (const FieldDifference& f : s.Fields) out << "  " << Change(f) << '\n';
        } else if (!s.Fields.empty()) {
            out << "  ";
            for (std::size_t i = 0; i < s.Fields.size(); ++i)
                out << (i ? ", " : "") << Change(s.Fields[i]);
            out << '\n';
        }
        for (const SampleDifference& x : s.Samples) out << "  " << SampleLine(x) << '\n';
        if (!s.NowSharedWith.empty())
            out << "  now shares its record with " << SlotsWord(s.NowSharedWith) << '\n';
        if (!s.NoLongerSharedWith.empty())
            out << "  no longer shares its record with " << SlotsWord(s.NoLongerSharedWith) << '\n';
    }
    // The counts of records no slot uses and samples no record uses appear only when UnusedDiffer
    // is set.
    if (d.UnusedDiffer)
        out << "records no slot uses: " << d.UnusedRecordsA << " → " << d.UnusedRecordsB
            << "; samples no record uses: " << d.UnusedSamplesA << " → " << d.UnusedSamplesB
            << "; they differ\n";
    out << "outside the sound set: "
        << (d.Outside == OutsideSoundSet::Identical
                ? "byte-identical (compressed parts compared decompressed)"
            : d.Outside == OutsideSoundSet::Different
                ? "different (compressed parts compared decompressed)"
                : "not compared (other layout)")
        << '\n';
    // The closing count appears only when the sound sets differ. The length remark is added only
    // when both layouts are the same but the slot counts are not.
    if (d.SoundSetsEqual())
        out << "the sound sets are the same\n";
    else
        out << d.Slots.size() << (d.Slots.size() == 1 ? " slot differs" : " slots differ")
            << (d.SlotsA != d.SlotsB && d.SameLayout() ? "; the maps have different lengths" : "")
            << '\n';
}

// A missing side becomes JSON null rather than being left out.
Json Optional(const std::optional<std::int64_t>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// Null when there is no meaning text or no stored value. A reader then falls back to "old"/"new".
Json ShownJson(const std::string& s, const std::optional<std::int64_t>& stored) {
    return s.empty() || !stored ? Json(nullptr) : Json(s);
}

Json DiffJson(const LevelDifference& d, const std::string& a, const std::string& b,
              const std::vector<std::string>& namesA, const std::vector<std::string>& namesB) {
    Json slots = Json::array();
    for (const SlotDifference& s : d.Slots) {
        Json fields = Json::array();
        for (const FieldDifference& f : s.Fields)
            fields.push_back({{"field", FieldKey(f.Field)},
                              {"old", Optional(f.OldStored)},
                              {"new", Optional(f.NewStored)},
                              {"old_shown", ShownJson(f.OldShown, f.OldStored)},
                              {"new_shown", ShownJson(f.NewShown, f.NewStored)}});
        Json samples = Json::array();
        for (const SampleDifference& x : s.Samples) {
            // A negative place marks a missing side. For an added sample, every old_* member is
            // null, and for a removed one every new_* member is.
            const bool hasOld = x.OldPlace >= 0, hasNew = x.NewPlace >= 0;
            samples.push_back(
                {{"change", SampleChangeKey(x.Change)},
                 {"old_place", hasOld ? Json(x.OldPlace) : Json(nullptr)},
                 {"new_place", hasNew ? Json(x.NewPlace) : Json(nullptr)},
                 {"old_sample", hasOld ? Json(x.OldIndex) : Json(nullptr)},
                 {"new_sample", hasNew ? Json(x.NewIndex) : Json(nullptr)},
                 {"old_bytes", hasOld ? Json(x.OldBytes) : Json(nullptr)},
                 {"new_bytes", hasNew ? Json(x.NewBytes) : Json(nullptr)},
                 {"old_decoded_size", x.OldDecoded ? Json(*x.OldDecoded) : Json(nullptr)},
                 {"new_decoded_size", x.NewDecoded ? Json(*x.NewDecoded) : Json(nullptr)}});
        }
        // "name" is an empty string, not null, when neither level names the slot.
        slots.push_back({{"slot", s.Slot},
                         {"name", NameOf(s.Slot, namesA, namesB)},
                         {"change", ChangeKey(s.Change)},
                         {"fields", std::move(fields)},
                         {"samples", std::move(samples)},
                         {"now_shared_with", s.NowSharedWith},
                         {"no_longer_shared_with", s.NoLongerSharedWith}});
    }
    // "equal" is the same test as the exit status, so true here goes with status 0.
    return Json{{"a", a},
                {"b", b},
                {"layout_a", d.LayoutA->Name},
                {"layout_b", d.LayoutB->Name},
                {"slots_a", d.SlotsA},
                {"slots_b", d.SlotsB},
                {"notes", Notes(d, a, b)},
                {"equal", d.SoundSetsEqual()},
                {"slots", std::move(slots)},
                {"unused",
                 {{"records_a", d.UnusedRecordsA},
                  {"records_b", d.UnusedRecordsB},
                  {"samples_a", d.UnusedSamplesA},
                  {"samples_b", d.UnusedSamplesB},
                  {"differ", d.UnusedDiffer}}},
                {"outside_sound_set", OutsideKey(d.Outside)}};
}

// Storage that CLI11 writes the parsed arguments into. Held through a shared_ptr so the option
// bindings and the deferred run closure use the same object after AddDiffVerb returns.
struct DiffArgs {
    std::string A, B, SfxA, SfxB;
    bool Json = false;
};

}  // namespace

CLI::App* AddDiffVerb(CLI::App& app, std::function<int()>& run) {
    auto args = std::make_shared<DiffArgs>();
    CLI::App* diff = app.add_subcommand(
        "diff",
        "Show what differs between the sound sets of two levels, slot by slot (exit status 0: "
        "the same, 1: they differ, 2: an error)");
    diff->add_option("A", args->A, "The first level (the old one)")->required();
    diff->add_option("B", args->B, "The second level (the new one)")->required();
    diff->add_flag("--json", args->Json,
                   "Print JSON: one object per slot that differs, under \"slots\"");
    diff->add_option("--sfx-a", args->SfxA, "The MAIN.SFX of A, for TR2/TR3 (default: beside A)");
    diff->add_option("--sfx-b", args->SfxB, "The MAIN.SFX of B, for TR2/TR3 (default: beside B)");
    diff->footer(
        "Fields are shown by what they mean with the stored values beside them; samples are "
        "compared by content, so a sample that only moved in the level is no change.");
    // CLI11 calls this when diff is parsed. It only assigns run, which is captured by reference,
    // so the caller's std::function must outlive parsing and be invoked afterwards.
    diff->callback([args, &run] {
        run = [args] {
            try {
                const TR2_Nivel a = LoadOrRefuse(args->A), b = LoadOrRefuse(args->B);
                // An empty SfxA/SfxB means --sfx-a/--sfx-b was not given. Messages from SfxFor go
                // to std::cerr, keeping std::cout for the report.
                const TMainSfx sfxA = SfxFor(a, args->A, args->SfxA, std::cerr);
                const TMainSfx sfxB = SfxFor(b, args->B, args->SfxB, std::cerr);
                // DiffLevels gets pointers to sfxA and sfxB, which stay alive until the end of
                // this block.
                const LevelDifference d = DiffLevels(a, &sfxA, b, &sfxB);
                const auto namesA = SlotNames(a, std::cerr);
                // With the same layout, A's names are reused for B. Otherwise B's names are read
                // from B.
                const auto namesB = d.SameLayout() ? namesA : SlotNames(b, std::cerr);
                if (args->Json)
                    std::cout << JsonText(DiffJson(d, args->A, args->B, namesA, namesB)) << '\n';
                else
                    PrintDiff(std::cout, d, args->A, args->B, namesA, namesB);
                return d.SoundSetsEqual() ? 0 : 1;
            } catch (const UsageError&) {
                throw;
            } catch (const std::exception& e) {
                // An error is 2, as for diff and cmp: 1 says the levels differ.
                std::cerr << "quenvar-cli: error: " << e.what() << '\n';
                return 2;
            }
        };
    });
    return diff;
}

}  // namespace cli
