/*
 * Adds the copy, export and import commands, which move sounds between levels and to or from an
 * exported folder. All three write into one shared TransferArgs. Each callback only stores the
 * work in `run`, so it runs after parsing has finished, with the arguments already filled in. Copy
 * and import take a write lock on the target, load the level, and build FormatRules that fit
 * incoming WAV images to the level's sample format. They then change and write the level, and only
 * after that print the conversions and a per-slot report. Export just writes sounds.json and the
 * WAV files and reports the counts.
 */
#include "transfer_verbs.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "batch.h"
#include "commands.h"
#include "formats.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/translate.h"
#include "tr_sonidos/samplestore.h"
#include "transfer/transfer.h"

namespace cli {

namespace {

// How WAV images go into `level` (copy, import): the sample format rule of add and replace
// (FitWav), and for import the conversion by which a file an earlier import converted is
// known for the sample it became. The level's format is worked out the first time a file
// needs a look (loading the audio module and inspecting the level's samples), and only
// then; the core asks before it changes the level, so the format is the level's own.
// Conversions are told on log.
struct FormatRules {
    // Applied to each incoming WAV image along with a label for it; it returns the image as it
    // should be stored.
    WavRule Rule;
    // Left empty under --as-is and when the level takes no samples.
    WavConversion Conversion;
};

FormatRules FormatRulesFor(const TR2_Nivel& level, const TMainSfx* sfx, WavPolicy policy,
                           std::ostream& log) {
    // Returns default-constructed rules, with both functions empty, when the level's samples
    // cannot be written.
    if (!SamplesOf(level, sfx)->Writable()) return {};  // no sample can go in
    // The cache is held through a shared_ptr so that every copy of `format`, in Rule and in
    // Conversion, shares one result; LevelWavFormat therefore runs at most once.
    auto known = std::make_shared<std::optional<audio::WavFormat>>();
    // Captures the level by reference, so the level must outlive the returned rules.
    auto format = [known, &level, sfx]() -> const audio::WavFormat& {
        if (!*known) *known = LevelWavFormat(level, sfx);
        return **known;
    };
    FormatRules r;
    // Captures log by reference; each non-empty note from FitWav is written as "what: note".
    r.Rule = [format, policy, &log](Block image, const std::string& what) {
        std::string note;
        Block fitted =
            FitWav(what, std::move(image),
                   policy == WavPolicy::AsIs ? audio::WavFormat{} : format(), policy, note);
        if (!note.empty()) log << what << ": " << note << '\n';
        return fitted;
    };
    // --as-is looks inside no file: a file that differs from its sample replaces it.
    if (policy != WavPolicy::AsIs)
        r.Conversion = [format](const Block& file) { return ConvertedTo(file, format()); };
    return r;
}

// The command line of the three commands; it outlives the parse, so the commands' work
// can read it.
struct TransferArgs {
    // Filled by the parser and read later by the stored `run` lambdas.
    std::string Src, Dst, Level, Dir, Out, SfxPath;
    std::string Slots, To;  // slot lists
    bool Convert = false, AsIs = false;
    // Kept so the copy work can test count() and know whether --to was given at all.
    CLI::Option* ToOption = nullptr;

    // Folds the two flags into one policy through PolicyOf.
    WavPolicy Policy() const { return PolicyOf(Convert, AsIs); }
    // Over the level, to -o OUT, or into -o DIR under the level's own name.
    std::string Target(const std::string& level) const { return OutputsFor({level}, Out, "-o")[0]; }
};

// Joins the items with ", ", so {"a", "b"} gives "a, b" and an empty list gives "".
std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& s : items) text += (text.empty() ? "" : ", ") + s;
    return text;
}

// "samples 3-5 added", "sample 3 added", "no samples added".
std::string SamplesAdded(std::size_t first, std::size_t count) {
    // Covers count 0 and 1 first; otherwise, with first 3 and count 3, the last number is 3 + 3 -
    // 1, giving "samples 3-5 added".
    if (count == 0) return Tr("cli", "no samples");
    if (count == 1) return Format(Tr("cli", "sample %1 added"), first);
    return Format(Tr("cli", "samples %1-%2 added"), first, first + count - 1);
}

// "; slots 150, 153 keep record 25 as it was" when the target's record was shared.
std::string KeptBy(const CopyResult& r) {
    // Empty when no other slot kept the old record, so nothing is appended.
    if (r.KeptBy.empty()) return "";
    return "; " + Format(r.KeptBy.size() == 1 ? Tr("cli", "slot %1 keeps record %2 as it was")
                                              : Tr("cli", "slots %1 keep record %2 as it was"),
                         NumberRanges(r.KeptBy), r.OldEntry);
}

// "N things", with the one- and many-word texts (each with %1 for the number).
std::string Count(std::size_t n, const std::string& one, const std::string& many) {
    // Only n == 1 takes the singular text, so 0 reads as plural, for example "0 slots changed".
    return Format(n == 1 ? one : many, n);
}

// Prints one line per copied pair, for example "slot 5 of a -> slot 7 of b: new record 25, sample
// 3 added".
void PrintCopy(std::ostream& out, const TransferArgs& a, std::int32_t from, std::int32_t to,
               const CopyResult& r) {
    out << Format(Tr("cli", "slot %1 of %2 -> slot %3 of %4: "), from, a.Src, to, a.Dst);
    out << Format(
               r.NewRecord ? Tr("cli", "new record %1") : Tr("cli", "record %1 replaced in place"),
               r.Entry)
        << ", " << SamplesAdded(r.FirstSample, r.SampleCount) << KeptBy(r);
    // Each further clause appears only when its count is non-zero.
    if (r.Removed)
        out << "; "
            << Count(r.Removed, Tr("cli", "%1 old sample removed (later samples renumbered)"),
                     Tr("cli", "%1 old samples removed (later samples renumbered)"));
    if (r.Kept)
        out << "; "
            << Count(r.Kept, Tr("cli", "%1 old sample kept (other records use them)"),
                     Tr("cli", "%1 old samples kept (other records use them)"));
    out << '\n';
}

void PrintImport(std::ostream& out, const ImportResult& r) {
    // Prints a line only for changed slots, listing their changes joined by "; ".
    for (const SlotImport& s : r.Changed) {
        std::vector<std::string> parts;
        if (s.NewRecord) parts.push_back(Tr("cli", "new record"));
        // The field as sounds.json names it.
        for (const DetailChange& c : s.Details)
            parts.push_back(c.Field + " " + c.Old + " -> " + c.New);
        if (!s.Replaced.empty())
            parts.push_back(Format(Tr("cli", "replaced by %1"), List(s.Replaced)));
        if (!s.Added.empty()) parts.push_back(Format(Tr("cli", "added %1"), List(s.Added)));
        // The singular text is chosen by the dropped count, while %2 still shows how many samples
        // left the level.
        if (s.Dropped)
            parts.push_back(Format(s.Dropped == 1 ? Tr("cli",
                                                       "dropped its last %1 sample (%2 "
                                                       "removed from the level)")
                                                  : Tr("cli",
                                                       "dropped its last %1 samples (%2 "
                                                       "removed from the level)"),
                                   s.Dropped, s.Removed));
        if (!s.AlsoChanged.empty())
            parts.push_back(Format(s.AlsoChanged.size() == 1
                                       ? Tr("cli", "slot %1 shares it and changes too")
                                       : Tr("cli", "slots %1 share it and change too"),
                                   NumberRanges(s.AlsoChanged)));
        out << Format(Tr("cli", "slot %1: "), s.Slot);
        for (std::size_t i = 0; i < parts.size(); ++i) out << (i ? "; " : "") << parts[i];
        out << '\n';
    }
    // The summary counts both changed and listed-but-unchanged slots, each in its singular or
    // plural form.
    out << Count(r.Changed.size(), Tr("cli", "%1 slot changed"), Tr("cli", "%1 slots changed"))
        << ", "
        << Count(r.Unchanged.size(), Tr("cli", "%1 listed slot unchanged"),
                 Tr("cli", "%1 listed slots unchanged"))
        << '\n';
    // Printed only when some slots were missing from sounds.json; those slots are left untouched.
    if (!r.NotListed.empty())
        out << Format(Tr("cli", "not in sounds.json, left as they are: slots %1"),
                      NumberRanges(r.NotListed))
            << '\n';
}

}  // namespace

// `a` is shared by every callback and work lambda through shared_ptr copies; `run` is captured by
// reference, so it must outlive the parse.
void AddTransferVerbs(CLI::App& app, std::function<int()>& run) {
    // The helper lambdas below capture `a` by reference, which holds because they are called only
    // inside this function.
    auto a = std::make_shared<TransferArgs>();
    auto wavModes = [&a](CLI::App* cmd) { AddWavPolicyFlags(cmd, a->Convert, a->AsIs); };
    auto output = [&a](CLI::App* cmd, const char* what) {
        cmd->add_option("-o,--output", a->Out,
                        Format(Tr("cli", "Write the changed level here instead of over %1"), what));
        AddDryRunFlag(cmd);
    };
    auto sfxOption = [&a](CLI::App* cmd) { AddSfxOption(cmd, a->SfxPath); };

    CLI::App* copy = app.add_subcommand(
        "copy",
        Tr("cli",
           "Copy the sound of slots (their details and samples) into slots of another level, "
           "in one save; refused as a whole when any slot is refused"));
    copy->add_option("SRC", a->Src, Tr("cli", "Level to copy from"))->required();
    copy->add_option("SLOTS", a->Slots,
                     Tr("cli", "Slot of SRC, or a list of them such as 1,5,9 or 10-20"))
        ->required();
    copy->add_option("DST", a->Dst, Tr("cli", "Level to copy into"))->required();
    a->ToOption = copy->add_option(
        "--to", a->To,
        Tr("cli", "Slots of DST, as many as SLOTS, in the same order (default: the same numbers)"));
    output(copy, "DST");
    wavModes(copy);
    copy->add_option("--sfx", a->SfxPath,
                     Tr("cli",
                        "TR2/TR3: the MAIN.SFX of DST, to which the copied samples are appended "
                        "(default: the one in DST's folder)"));
    // The callback only stores the work; nothing is loaded or written until the caller invokes
    // `run`.
    copy->callback([a, &run] {
        run = [a] {
            const std::vector<std::int32_t> from = SlotList(a->Slots, "SLOTS");
            // Without --to, each slot is copied to the same slot number in DST.
            const std::vector<std::int32_t> to =
                a->ToOption->count() ? SlotList(a->To, "--to") : from;
            // The singular or plural message is chosen by the size of --to; for example, "--to has
            // 2 slots and SLOTS 3".
            if (to.size() != from.size())
                throw UsageError(Format(to.size() == 1 ? Tr("cli",
                                                            "--to has %1 slot and SLOTS %2: give "
                                                            "as many, in the same order")
                                                       : Tr("cli",
                                                            "--to has %1 slots and SLOTS %2: give "
                                                            "as many, in the same order"),
                                        to.size(), from.size()));
            std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
            for (std::size_t i = 0; i < from.size(); ++i) pairs.emplace_back(from[i], to[i]);
            // Taken before either level is loaded, and kept in a local so it lasts until the work
            // returns.
            const TFileLock held = HoldForWriting(a->Target(a->Dst));
            TR2_Nivel src = LoadOrRefuse(a->Src);
            TR2_Nivel dst = LoadOrRefuse(a->Dst);
            const TMainSfx srcSfx = MainSfxBeside(src, a->Src, SfxHold::Map);
            TMainSfx dstSfx = SfxFor(dst, a->Dst, a->SfxPath, std::cerr);
            std::ostringstream conversions;  // told once the level is written
            // The temporary FormatRules gives up only its Rule; the format cache it uses refers to
            // dst, dstSfx and `conversions`, all of which outlive the call.
            const std::vector<CopyResult> results = CopySlots(
                src, pairs, dst, FormatRulesFor(dst, &dstSfx, a->Policy(), conversions).Rule,
                &srcSfx, &dstSfx);
            // Writes the level before anything is printed, so conversions and results are reported
            // only once the save has gone through.
            WriteLevel(dst, a->Target(a->Dst), &dstSfx);
            std::cout << conversions.str();
            // CopySlots returns results in the same order as the pairs, so index i matches
            // pairs[i].
            for (std::size_t i = 0; i < pairs.size(); ++i)
                PrintCopy(std::cout, *a, pairs[i].first, pairs[i].second, results[i]);
            std::cout << Wrote(a->Target(a->Dst)) << '\n';
            return 0;
        };
    });

    CLI::App* exp = app.add_subcommand(
        "export",
        Tr("cli", "Write a level's sounds to a folder: sounds.json and one WAV file per sample"));
    exp->add_option("LEVEL", a->Level, Tr("cli", "Level file"))->required();
    exp->add_option("DIR", a->Dir, Tr("cli", "Folder to write (created when missing)"))->required();
    sfxOption(exp);
    exp->callback([a, &run] {
        run = [a] {
            // Export takes no lock and has no -o, because the level is only read.
            TR2_Nivel l = LoadOrRefuse(a->Level);
            TMainSfx sfx = SfxFor(l, a->Level, a->SfxPath, std::cerr);
            ExportResult r = ExportSounds(l, SlotNames(l, std::cerr), a->Dir, &sfx);
            std::cout << Format(Tr("cli", "exported %1 slots with sound and %2 WAV files to %3"),
                                r.Slots, r.Files, a->Dir);
            // Adds the shared count only when some exported files belong to samples that several
            // slots use.
            if (r.SharedFiles)
                std::cout << " "
                          << Format(Tr("cli",
                                       "(%1 of them samples that other slots share; see "
                                       "\"shared\")"),
                                    r.SharedFiles);
            std::cout << "; " << Format(Tr("cli", "wrote %1"), a->Dir + "/sounds.json") << '\n';
            return 0;
        };
    });

    CLI::App* imp = app.add_subcommand(
        "import",
        Tr("cli", "Make a level's sounds what an exported folder describes (edited or not)"));
    imp->add_option("LEVEL", a->Level, Tr("cli", "Level file"))->required();
    imp->add_option("DIR", a->Dir, Tr("cli", "Folder with sounds.json"))->required();
    output(imp, "LEVEL");
    wavModes(imp);
    sfxOption(imp);
    imp->callback([a, &run] {
        run = [a] {
            // As with copy, the lock on the target is taken before the level is loaded and held
            // until the work returns.
            const TFileLock held = HoldForWriting(a->Target(a->Level));
            TR2_Nivel l = LoadOrRefuse(a->Level);
            TMainSfx sfx = SfxFor(l, a->Level, a->SfxPath, std::cerr);
            std::ostringstream conversions;  // told once the level is written
            // Kept whole because import needs both Rule and Conversion, which share one cached
            // format.
            const FormatRules rules = FormatRulesFor(l, &sfx, a->Policy(), conversions);
            ImportResult r = ImportSounds(l, a->Dir, rules.Rule, &sfx, rules.Conversion);
            // As with copy, the level is written before the conversions and the report are
            // printed.
            WriteLevel(l, a->Target(a->Level), &sfx);
            std::cout << conversions.str();
            PrintImport(std::cout, r);
            std::cout << Wrote(a->Target(a->Level)) << '\n';
            return 0;
        };
    });
}

}  // namespace cli
