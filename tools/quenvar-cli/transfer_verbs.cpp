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
    WavRule Rule;
    WavConversion Conversion;
};

FormatRules FormatRulesFor(const TR2_Nivel& level, const TMainSfx* sfx, WavPolicy policy,
                           std::ostream& log) {
    if (!SamplesOf(level, sfx)->Writable()) return {};  // no sample can go in
    auto known = std::make_shared<std::optional<audio::WavFormat>>();
    auto format = [known, &level, sfx]() -> const audio::WavFormat& {
        if (!*known) *known = LevelWavFormat(level, sfx);
        return **known;
    };
    FormatRules r;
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
    std::string Src, Dst, Level, Dir, Out, SfxPath;
    std::string Slots, To;  // slot lists
    bool Convert = false, AsIs = false;
    CLI::Option* ToOption = nullptr;

    WavPolicy Policy() const { return PolicyOf(Convert, AsIs); }
    // Over the level, to -o OUT, or into -o DIR under the level's own name.
    std::string Target(const std::string& level) const { return OutputsFor({level}, Out, "-o")[0]; }
};

std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& s : items) text += (text.empty() ? "" : ", ") + s;
    return text;
}

std::string SampleRange(std::size_t first, std::size_t count) {
    if (count == 0) return "no samples";
    if (count == 1) return "sample " + std::to_string(first);
    return "samples " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

// "; slots 150, 153 keep record 25 as it was" when the target's record was shared.
std::string KeptBy(const CopyResult& r) {
    if (r.KeptBy.empty()) return "";
    return std::string("; ") + (r.KeptBy.size() == 1 ? "slot " : "slots ") +
           NumberRanges(r.KeptBy) + (r.KeptBy.size() == 1 ? " keeps" : " keep") + " record " +
           std::to_string(r.OldEntry) + " as it was";
}

void PrintCopy(std::ostream& out, const TransferArgs& a, std::int32_t from, std::int32_t to,
               const CopyResult& r) {
    out << "slot " << from << " of " << a.Src << " -> slot " << to << " of " << a.Dst << ": ";
    out << (r.NewRecord ? "new record " : "record ") << r.Entry
        << (r.NewRecord ? "" : " replaced in place") << ", "
        << (r.SampleCount ? SampleRange(r.FirstSample, r.SampleCount) + " added"
                          : std::string("no samples"))
        << KeptBy(r);
    if (r.Removed)
        out << "; " << r.Removed << " old sample" << (r.Removed > 1 ? "s" : "")
            << " removed (later samples renumbered)";
    if (r.Kept)
        out << "; " << r.Kept << " old sample" << (r.Kept > 1 ? "s" : "")
            << " kept (other records use them)";
    out << '\n';
}

void PrintImport(std::ostream& out, const ImportResult& r) {
    for (const SlotImport& s : r.Changed) {
        std::vector<std::string> parts;
        if (s.NewRecord) parts.push_back("new record");
        for (const DetailChange& c : s.Details)
            parts.push_back(c.Field + " " + c.Old + " -> " + c.New);
        if (!s.Replaced.empty()) parts.push_back("replaced by " + List(s.Replaced));
        if (!s.Added.empty()) parts.push_back("added " + List(s.Added));
        if (s.Dropped)
            parts.push_back("dropped its last " + std::to_string(s.Dropped) + " sample" +
                            (s.Dropped > 1 ? "s" : "") + " (" + std::to_string(s.Removed) +
                            " removed from the level)");
        if (!s.AlsoChanged.empty())
            parts.push_back(
                s.AlsoChanged.size() == 1
                    ? "slot " + NumberRanges(s.AlsoChanged) + " shares it and changes too"
                    : "slots " + NumberRanges(s.AlsoChanged) + " share it and change too");
        out << "slot " << s.Slot << ": ";
        for (std::size_t i = 0; i < parts.size(); ++i) out << (i ? "; " : "") << parts[i];
        out << '\n';
    }
    auto slots = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " slot" : " slots"); };
    out << slots(r.Changed.size()) << " changed, " << r.Unchanged.size() << " listed "
        << (r.Unchanged.size() == 1 ? "slot" : "slots") << " unchanged\n";
    if (!r.NotListed.empty())
        out << "not in sounds.json, left as they are: slots " << NumberRanges(r.NotListed) << '\n';
}

}  // namespace

void AddTransferVerbs(CLI::App& app, std::function<int()>& run) {
    auto a = std::make_shared<TransferArgs>();
    auto wavModes = [&a](CLI::App* cmd) { AddWavPolicyFlags(cmd, a->Convert, a->AsIs); };
    auto output = [&a](CLI::App* cmd, const char* what) {
        cmd->add_option("-o,--output", a->Out,
                        std::string("Write the changed level here instead of over ") + what);
        AddDryRunFlag(cmd);
    };
    auto sfxOption = [&a](CLI::App* cmd) { AddSfxOption(cmd, a->SfxPath); };

    CLI::App* copy = app.add_subcommand(
        "copy",
        "Copy the sound of slots (their details and samples) into slots of another level, in "
        "one save; refused as a whole when any slot is refused");
    copy->add_option("SRC", a->Src, "Level to copy from")->required();
    copy->add_option("SLOTS", a->Slots, "Slot of SRC, or a list of them such as 1,5,9 or 10-20")
        ->required();
    copy->add_option("DST", a->Dst, "Level to copy into")->required();
    a->ToOption = copy->add_option(
        "--to", a->To,
        "Slots of DST, as many as SLOTS, in the same order (default: the same numbers)");
    output(copy, "DST");
    wavModes(copy);
    copy->add_option("--sfx", a->SfxPath,
                     "TR2/TR3: the MAIN.SFX of DST, to which the copied samples are appended "
                     "(default: the one in DST's folder)");
    copy->callback([a, &run] {
        run = [a] {
            const std::vector<std::int32_t> from = SlotList(a->Slots, "SLOTS");
            const std::vector<std::int32_t> to =
                a->ToOption->count() ? SlotList(a->To, "--to") : from;
            if (to.size() != from.size())
                throw UsageError("--to has " + std::to_string(to.size()) +
                                 (to.size() == 1 ? " slot" : " slots") + " and SLOTS " +
                                 std::to_string(from.size()) + ": give as many, in the same order");
            std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
            for (std::size_t i = 0; i < from.size(); ++i) pairs.emplace_back(from[i], to[i]);
            const TFileLock held = HoldForWriting(a->Target(a->Dst));
            TR2_Nivel src = LoadOrRefuse(a->Src);
            TR2_Nivel dst = LoadOrRefuse(a->Dst);
            const TMainSfx srcSfx = MainSfxBeside(src, a->Src, SfxHold::Map);
            TMainSfx dstSfx = SfxFor(dst, a->Dst, a->SfxPath, std::cerr);
            std::ostringstream conversions;  // told once the level is written
            const std::vector<CopyResult> results = CopySlots(
                src, pairs, dst, FormatRulesFor(dst, &dstSfx, a->Policy(), conversions).Rule,
                &srcSfx, &dstSfx);
            WriteLevel(dst, a->Target(a->Dst), &dstSfx);
            std::cout << conversions.str();
            for (std::size_t i = 0; i < pairs.size(); ++i)
                PrintCopy(std::cout, *a, pairs[i].first, pairs[i].second, results[i]);
            std::cout << Wrote(a->Target(a->Dst)) << '\n';
            return 0;
        };
    });

    CLI::App* exp = app.add_subcommand(
        "export", "Write a level's sounds to a folder: sounds.json and one WAV file per sample");
    exp->add_option("LEVEL", a->Level, "Level file")->required();
    exp->add_option("DIR", a->Dir, "Folder to write (created when missing)")->required();
    sfxOption(exp);
    exp->callback([a, &run] {
        run = [a] {
            TR2_Nivel l = LoadOrRefuse(a->Level);
            TMainSfx sfx = SfxFor(l, a->Level, a->SfxPath, std::cerr);
            ExportResult r = ExportSounds(l, SlotNames(l, std::cerr), a->Dir, &sfx);
            std::cout << "exported " << r.Slots << " slots with sound and " << r.Files
                      << " WAV files to " << a->Dir;
            if (r.SharedFiles)
                std::cout << " (" << r.SharedFiles
                          << " of them samples that other slots share; see \"shared\")";
            std::cout << "; wrote " << a->Dir << "/sounds.json\n";
            return 0;
        };
    });

    CLI::App* imp = app.add_subcommand(
        "import", "Make a level's sounds what an exported folder describes (edited or not)");
    imp->add_option("LEVEL", a->Level, "Level file")->required();
    imp->add_option("DIR", a->Dir, "Folder with sounds.json")->required();
    output(imp, "LEVEL");
    wavModes(imp);
    sfxOption(imp);
    imp->callback([a, &run] {
        run = [a] {
            const TFileLock held = HoldForWriting(a->Target(a->Level));
            TR2_Nivel l = LoadOrRefuse(a->Level);
            TMainSfx sfx = SfxFor(l, a->Level, a->SfxPath, std::cerr);
            std::ostringstream conversions;  // told once the level is written
            const FormatRules rules = FormatRulesFor(l, &sfx, a->Policy(), conversions);
            ImportResult r = ImportSounds(l, a->Dir, rules.Rule, &sfx, rules.Conversion);
            WriteLevel(l, a->Target(a->Level), &sfx);
            std::cout << conversions.str();
            PrintImport(std::cout, r);
            std::cout << Wrote(a->Target(a->Level)) << '\n';
            return 0;
        };
    });
}

}  // namespace cli
