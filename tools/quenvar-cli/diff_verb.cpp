#include "diff_verb.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "batch.h"
#include "commands.h"
#include "compare/leveldiff.h"
#include "platform/text.h"
#include "platform/translate.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"

namespace cli {

namespace {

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

std::string FieldWords(DiffField f) {
    switch (f) {
        case DiffField::Record:
            return Tr("cli", "map value");
        case DiffField::Volume:
            return Tr("cli", "volume");
        case DiffField::Chance:
            return Tr("cli", "chance");
        case DiffField::Radius:
            return Tr("cli", "range in blocks");
        case DiffField::Pitch:
            return Tr("cli", "speed (pitch)");
        case DiffField::Mode:
            return Tr("cli", "mode");
        case DiffField::RandomVolume:
            return Tr("cli", "random volume (Variable)");
        case DiffField::RandomPitch:
            return Tr("cli", "random pitch (Pitch)");
        case DiffField::NoPanning:
            return Tr("cli", "no panning");
        case DiffField::OtherFlags:
            return Tr("cli", "other flag bits");
        default:
            return FieldKey(f);
    }
}

// One side of a field: "50 %", "8", "on", "-1".
std::string Shown(DiffField f, const std::optional<std::int64_t>& stored,
                  const std::string& shown) {
    if (!stored) return "-";
    if (IsFlagBit(f)) return *stored ? Tr("cli", "on") : Tr("cli", "off");
    return shown.empty() ? std::to_string(*stored) : shown;
}

// "volume 50 % → 78 % (128 → 200)": the meanings, then the stored values when they say
// more; one side alone for a slot added or removed ("volume 78 % (200)").
std::string Change(const FieldDifference& d) {
    std::string text = FieldWords(d.Field) + " ";
    const bool both = d.OldStored && d.NewStored;
    if (both || d.OldStored) text += Shown(d.Field, d.OldStored, d.OldShown);
    if (both) text += " → ";
    if (d.NewStored) text += Shown(d.Field, d.NewStored, d.NewShown);
    if (d.StoredSaysMore()) {
        text += " (";
        if (d.OldStored) text += std::to_string(*d.OldStored);
        if (both) text += " → ";
        if (d.NewStored) text += std::to_string(*d.NewStored);
        text += ")";
    }
    return text;
}

std::string Sample(std::int64_t index, std::size_t bytes) {
    return Format(Tr("cli", "sample %1 (%2 bytes)"), index, bytes);
}

std::string Place(int oldPlace, int newPlace) {
    if (oldPlace < 0) return Format(Tr("cli", "place %1"), newPlace);
    if (newPlace < 0 || newPlace == oldPlace) return Format(Tr("cli", "place %1"), oldPlace);
    return Format(Tr("cli", "place %1 → %2"), oldPlace, newPlace);
}

std::string SampleLine(const SampleDifference& s) {
    using K = SampleDifference::Kind;
    switch (s.Change) {
        case K::Added:
            return Format(Tr("cli", "sample added at %1: %2"), Place(-1, s.NewPlace),
                          Sample(s.NewIndex, s.NewBytes));
        case K::Removed:
            return Format(Tr("cli", "sample removed from %1: %2"), Place(s.OldPlace, -1),
                          Sample(s.OldIndex, s.OldBytes));
        case K::Changed:
            break;
    }
    if (s.OldDecoded || s.NewDecoded)
        return Format(Tr("cli", "sample at %1: the same bytes, decoded size %2 → %3 (%4 → %5)"),
                      Place(s.OldPlace, s.NewPlace),
                      s.OldDecoded ? std::to_string(*s.OldDecoded) : "-",
                      s.NewDecoded ? std::to_string(*s.NewDecoded) : "-",
                      Sample(s.OldIndex, s.OldBytes), Sample(s.NewIndex, s.NewBytes));
    return Format(Tr("cli", "sample at %1 changed: %2 → %3"), Place(s.OldPlace, s.NewPlace),
                  Sample(s.OldIndex, s.OldBytes), Sample(s.NewIndex, s.NewBytes));
}

std::string SlotsWord(const std::vector<std::int32_t>& slots) {
    return Format(slots.size() == 1 ? Tr("cli", "slot %1") : Tr("cli", "slots %1"),
                  NumberRanges(slots));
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
    std::vector<std::string> notes;
    if (!d.SameLayout())
        notes.push_back(Format(Tr("cli",
                                  "the levels have different layouts (%1, %2): fields are "
                                  "compared by what they mean, samples by content"),
                               d.LayoutA->Name, d.LayoutB->Name));
    for (const auto& [file, why] : {std::pair{a, d.SamplesUnreadableA}, {b, d.SamplesUnreadableB}})
        if (!why.empty())
            notes.push_back(Format(Tr("cli",
                                      "the samples of %1 cannot be read (%2): samples are "
                                      "compared by the numbers the levels store"),
                                   file, why));
    return notes;
}

// The slot's name in the level that has it (the second when both do).
std::string NameOf(std::int32_t slot, const std::vector<std::string>& a,
                   const std::vector<std::string>& b) {
    const auto at = [slot](const std::vector<std::string>& names) {
        return std::size_t(slot) < names.size() ? names[std::size_t(slot)] : std::string();
    };
    return at(b).empty() ? at(a) : at(b);
}

void PrintDiff(std::ostream& out, const LevelDifference& d, const std::string& a,
               const std::string& b, const std::vector<std::string>& namesA,
               const std::vector<std::string>& namesB) {
    out << "--- " << Format(Tr("cli", "%1 (%2, %3 slots)"), a, d.LayoutA->Name, d.SlotsA) << '\n';
    out << "+++ " << Format(Tr("cli", "%1 (%2, %3 slots)"), b, d.LayoutB->Name, d.SlotsB) << '\n';
    for (const std::string& note : Notes(d, a, b)) out << "note: " << note << '\n';
    for (const SlotDifference& s : d.Slots) {
        out << "slot " << s.Slot;
        if (const std::string name = NameOf(s.Slot, namesA, namesB); !name.empty())
            out << " " << name;
        out << ": "
            << (s.Change == SlotDifference::Kind::Added     ? Tr("cli", "added")
                : s.Change == SlotDifference::Kind::Removed ? Tr("cli", "removed")
                                                            : Tr("cli", "changed"))
            << '\n';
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
            out << "  "
                << Format(Tr("cli", "now shares its record with %1"), SlotsWord(s.NowSharedWith))
                << '\n';
        if (!s.NoLongerSharedWith.empty())
            out << "  "
                << Format(Tr("cli", "no longer shares its record with %1"),
                          SlotsWord(s.NoLongerSharedWith))
                << '\n';
    }
    if (d.UnusedDiffer)
        out << Format(Tr("cli",
                         "records no slot uses: %1 → %2; samples no record uses: %3 → %4; "
                         "they differ"),
                      d.UnusedRecordsA, d.UnusedRecordsB, d.UnusedSamplesA, d.UnusedSamplesB)
            << '\n';
    out << (d.Outside == OutsideSoundSet::Identical
                ? Tr("cli",
                     "outside the sound set: byte-identical (compressed parts compared "
                     "decompressed)")
            : d.Outside == OutsideSoundSet::Different
                ? Tr("cli",
                     "outside the sound set: different (compressed parts compared decompressed)")
                : Tr("cli", "outside the sound set: not compared (other layout)"))
        << '\n';
    if (d.SoundSetsEqual())
        out << Tr("cli", "the sound sets are the same") << '\n';
    else
        out << Format(d.Slots.size() == 1 ? Tr("cli", "%1 slot differs")
                                          : Tr("cli", "%1 slots differ"),
                      d.Slots.size())
            << (d.SlotsA != d.SlotsB && d.SameLayout()
                    ? "; " + Tr("cli", "the maps have different lengths")
                    : std::string())
            << '\n';
}

Json Optional(const std::optional<std::int64_t>& v) {
    return v ? Json(*v) : Json(nullptr);
}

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
        slots.push_back({{"slot", s.Slot},
                         {"name", NameOf(s.Slot, namesA, namesB)},
                         {"change", ChangeKey(s.Change)},
                         {"fields", std::move(fields)},
                         {"samples", std::move(samples)},
                         {"now_shared_with", s.NowSharedWith},
                         {"no_longer_shared_with", s.NoLongerSharedWith}});
    }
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
    diff->callback([args, &run] {
        run = [args] {
            try {
                const TR2_Nivel a = LoadOrRefuse(args->A), b = LoadOrRefuse(args->B);
                const TMainSfx sfxA = SfxFor(a, args->A, args->SfxA, std::cerr);
                const TMainSfx sfxB = SfxFor(b, args->B, args->SfxB, std::cerr);
                const LevelDifference d = DiffLevels(a, &sfxA, b, &sfxB);
                const auto namesA = SlotNames(a, std::cerr);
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
