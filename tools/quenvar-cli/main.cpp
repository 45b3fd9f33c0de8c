// quenvar-cli: the command-line companion of the window program. It lists and edits the
// sound set of level files with the same core operations as the window.
//
// Exit status: 0 done, 1 an error (message on stderr; with several levels, any of them
// failed), 2 a command line it cannot use; diff has its own (diff_verb.h).
//
// The audio libraries are not linked: play, samples, and add, replace, copy and import when
// a file needs a look, load them through the audio module (audio_module.h), so the other
// commands start without.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "audio_module.h"
#include "batch.h"
#include "commands.h"
#include "diff_verb.h"
#include "formats.h"
#include "language.h"
#include "manual.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "platform/translate.h"
#include "preview_verb.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer_verbs.h"
#include "version/version.h"
#include "zfiles/zfiles.h"

namespace {

// Message boxes become "caption: text" lines on stderr (or in the output of the level
// being handled). A question is answered Yes: a command given on the command line has
// already been asked for.
class ConsoleMessageBox final : public IMessageBox {
  public:
    // Each box becomes one "caption: text" line on the stream cli::Diagnostics() gives, and
    // nothing waits for input. The returned button depends only on the button set in type, so the
    // core goes on as if a user had picked it.
    int Show(const std::string& text, const std::string& caption, unsigned type) override {
        cli::Diagnostics() << caption << ": " << text << '\n';
        // MB_TYPEMASK keeps only the button bits of type and drops icon and default-button bits,
        // so a Yes/No box that also carries an icon still counts as a question.
        const unsigned buttons = type & MB_TYPEMASK;
        // Yes/No and Yes/No/Cancel both answer IDYES, so the operation goes ahead. Any other
        // button set, OK-only included, gets IDOK.
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    }
};

// Plays through the audio module's SDL player and says on stderr which samples could not
// be played, which the slot operation itself passes over in silence.
class ReportingPlayer final : public ISoundPlayer {
  public:
    // first is the index of the slot's first sample, and each PlayWav call takes the next number.
    // The indexes in warnings match the level's own only while PlayWav is called once per sample,
    // in order.
    explicit ReportingPlayer(int first) : next_(first) {}
    bool PlayWav(const std::uint8_t* data, std::size_t size) override {
        // The module is loaded for the first sample, once the slot operation has found
        // every sample it is going to play.
        if (!player_) player_ = cli::Audio().NewPlayer();
        // The number is taken and next_ advanced before playing, so a failed sample still uses up
        // its index and the following call names the next one.
        int index = next_++;
        bool played = player_->PlayWav(data, size);
        // A bool adds as 0 or 1, so played_ counts only successful plays. For example, three
        // samples with the second undecodable leave played_ at 2.
        played_ += played;
        if (!played) {
            using F = SdlSoundPlayer::Failure;
            // The reason is asked of the module for the same inner player, right after the failing
            // call and before any other sample is played.
            F why = cli::Audio().LastFailure(*player_);
            std::cerr << "quenvar-cli: warning: "
                      << Format(Tr("cli", "sample %1 could not be played: %2"), index,
                                why == F::Undecodable ? Tr("cli", "not a sound it can decode")
                                : why == F::NoDevice  ? Tr("cli", "no audio device could be opened")
                                : why == F::Stopped   ? Tr("cli", "playback was stopped")
                                                      : Tr("cli", "the audio device stopped"))
                      << '\n';
        }
        // The inner player's result is passed on unchanged, so the slot operation sees the same
        // outcome it would see without this wrapper.
        return played;
    }
    // Before the first sample there is no inner player, so Stop and Resume do nothing and load no
    // module.
    void Stop() override {
        if (player_) player_->Stop();
    }
    void Resume() override {
        if (player_) player_->Resume();
    }

    // How many samples were played to the end.
    int Played() const { return played_; }

  private:
    // Stays empty until the first PlayWav, so constructing a ReportingPlayer does not load the
    // audio module.
    std::unique_ptr<ISoundPlayer> player_;
    int next_;
    int played_ = 0;
};

// Where a verb that changes one level writes it: over itself, to -o OUT, or into -o DIR
// under its own name, as set and mute do.
std::string Target(const std::string& level, const std::string& out) {
    // One level goes in and one path comes out, so front() takes the only entry. "-o" is handed to
    // OutputsFor as the name of the option the path came from.
    return cli::OutputsFor({level}, out, "-o").front();
}

// Takes the string by value, so the caller's text is left as it is. It strips every trailing
// newline, not just one: "row\n\n" becomes "row", and "" stays "".
std::string WithoutNewline(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

}  // namespace

// Works in two stages. First, each subcommand's callback only stores a closure in run while the
// command line is parsed. Then run is called in a separate try block, so parse errors and errors
// of the work get different exit statuses.
int main(int argc, char** argv) {
    // First of all, since every text below (the descriptions --help shows included) is
    // made in it.
    cli::UseLanguage(cli::ChooseLanguage({argv + std::min(argc, 1), argv + argc}));
    // box lives on main's stack and only its address is installed, so it stays valid for every
    // core call made below, all of which happen inside main.
    ConsoleMessageBox box;
    platform::SetMessageBox(&box);

    CLI::App app{Tr("cli", "Lists and edits the sound set of level files (TR1 to TR5).")};
    app.name("quenvar-cli");
    // Exactly one subcommand is required, so a bare "quenvar-cli" or two commands at once is a
    // parse error and ends with status 2.
    app.require_subcommand(1);
    // fallthrough lets parent options such as --lang follow the subcommand name.
    app.fallthrough();  // made before the commands, which take it from their parent
    // The help's own words in the language too (the commands take these from their parent
    // when they are made).
    app.option_defaults()->group(Tr("cli", "Options"));
    app.set_help_flag("-h,--help", Tr("cli", "Print this help message and exit"));
    // TrNoop marks CLI11's own English label words for translation but keeps them as the keys.
    // label() then maps each key to its Tr text, so usage and section headings in --help follow
    // the chosen language.
    for (const char* label :
         {TrNoop("cli", "Usage"), TrNoop("cli", "Positionals"), TrNoop("cli", "OPTIONS"),
          TrNoop("cli", "REQUIRED"), TrNoop("cli", "Excludes"), TrNoop("cli", "Needs"),
          TrNoop("cli", "SUBCOMMAND")})
        app.get_formatter()->label(label, Tr("cli", label));
    // These variables are shared by all commands. Because exactly one subcommand is accepted, only
    // the closure of that one command reads them after parsing.
    std::string level, out, wav, sfxPath, into;
    std::vector<std::string> levels, args;
    std::int32_t slot = 0, sample = 0;
    bool json = false, convert = false, asIs = false;
    // Each callback below only assigns run, and the work happens after parse. Exceptions thrown
    // while loading a level therefore reach the handlers at the end rather than the parse catch,
    // which takes only CLI::ParseError.
    std::function<int()> run;
    // Every command that writes a level takes -o and --dry-run.
    auto output = [&out](CLI::App* cmd, bool several) {
        cmd->add_option("-o,--output", out,
                        several ? Tr("cli",
                                     "Write the changed level here instead of over LEVEL; "
                                     "with several levels an existing folder (each under "
                                     "its own name)")
                                : Tr("cli", "Write the changed level here instead of over LEVEL"));
        cli::AddDryRunFlag(cmd);
    };
    // Both helpers bind the shared sfxPath, convert and asIs variables, so the options read the
    // same way in each command they are added to.
    auto sfxOption = [&sfxPath](CLI::App* cmd) { cli::AddSfxOption(cmd, sfxPath); };
    auto formatFlags = [&](CLI::App* cmd) { cli::AddWavPolicyFlags(cmd, convert, asIs); };

    CLI::App* dump =
        app.add_subcommand("dump", Tr("cli", "Show the levels' sections, sound map and samples"));
    dump->add_option("LEVEL", levels, Tr("cli", "Level files"))->required();
    dump->add_flag("--json", json,
                   Tr("cli", "Print JSON (several levels: an array of {file, dump or error})"));
    // CLI11 runs this callback when dump is parsed. It only stores the closure, so the levels are
    // read after parsing succeeds.
    dump->callback([&] {
        run = [&] {
            // ReportEachLevel gets three functions: one that produces a result per level index,
            // one that turns a result into JSON, and one that prints it as text. For dump the
            // result already is JSON, so the middle one returns it as is.
            return cli::ReportEachLevel(
                levels, json, "dump",
                [&](std::size_t i) { return cli::DumpJson(cli::LoadOrRefuse(levels[i])); },
                [](const cli::Json& j) { return j; },
                [](std::ostream& o, const cli::Json& j) { cli::PrintDump(o, j); });
        };
    });

    CLI::App* resave =
        app.add_subcommand("resave", Tr("cli", "Load levels and save them in their own layout"));
    resave
        ->add_option("LEVEL", args,
                     Tr("cli",
                        "LEVEL OUT: the level and the file to write; with --into, "
                        "the levels"))
        ->required();
    resave->add_option(
        "--into", into,
        Tr("cli", "Write every level given into this existing folder, under its own name"));
    cli::AddDryRunFlag(resave);
    resave->callback([&] {
        run = [&] {
            std::vector<std::string> outputs;
            // Without --into, the positionals must be exactly LEVEL OUT. Three paths and no --into
            // throw a UsageError, which main turns into status 2.
            if (into.empty()) {
                if (args.size() != 2)
                    throw cli::UsageError(
                        Tr("cli", "resave: give LEVEL OUT, or LEVEL... --into DIR"));
                levels = {args[0]};
                outputs = cli::OutputsFor(levels, args[1], "OUT");  // a folder: into it
            } else {
                levels = args;
                // With --into every positional is a level, and OutputsFor maps each one into the
                // folder.
                outputs = cli::OutputsFor(levels, into, "--into", true);
            }
            return cli::ForEachLevel(levels, [&](std::size_t i, std::ostream& o) {
                // The output's lock is taken before the level is loaded and released when held
                // goes out of scope at the end of that level's lambda.
                const TFileLock held = cli::HoldForWriting(outputs[i]);
                TR2_Nivel l = cli::LoadOrRefuse(levels[i]);
                cli::WriteLevel(l, outputs[i]);
                o << cli::Wrote(outputs[i]) << '\n';
            });
        };
    });

    CLI::App* slots = app.add_subcommand("slots", Tr("cli", "List the sound slots"));
    slots->add_option("LEVEL", level, Tr("cli", "Level file"))->required();
    slots->add_flag("--json", json, Tr("cli", "Print JSON"));
    slots->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            // Here trouble with slot names is reported on std::cerr. set passes a discarded stream
            // instead.
            auto rows = cli::SlotRows(l, cli::SlotNames(l, std::cerr));
            if (json)
                std::cout << cli::JsonText(cli::SlotsJson(rows)) << '\n';
            else
                cli::PrintSlots(std::cout, rows);
            return 0;
        };
    });

    CLI::App* samples = app.add_subcommand(
        "samples",
        Tr("cli", "List the samples: bytes, format, duration and the slots that use them"));
    samples->add_option("LEVEL", levels, Tr("cli", "Level files"))->required();
    samples->add_flag(
        "--json", json,
        Tr("cli", "Print JSON (several levels: an array of {file, samples or error})"));
    sfxOption(samples);
    samples->callback([&] {
        run = [&] {
            return cli::ReportEachLevel(
                levels, json, "samples",
                [&](std::size_t i) {
                    TR2_Nivel l = cli::LoadOrRefuse(levels[i]);
                    // For samples the sfx diagnostics go to cli::Diagnostics(), which the class
                    // comment above ties to stderr or to the output of the level being handled, so
                    // with several levels they stay with their level.
                    TMainSfx sfx = cli::SfxFor(l, levels[i], sfxPath, cli::Diagnostics());
                    return cli::ReportSamples(l, &sfx);
                },
                [](const cli::SamplesReport& r) { return cli::SamplesJson(r); },
                [](std::ostream& o, const cli::SamplesReport& r) { cli::PrintSamples(o, r); });
        };
    });

    CLI::App* extract = app.add_subcommand("extract", Tr("cli", "Write samples out as WAV files"));
    extract->add_option("LEVEL", level, Tr("cli", "Level file"))->required();
    CLI::App* which =
        extract->add_option_group("which", Tr("cli", "What to extract (one of them)"));
    CLI::Option* bySample =
        which->add_option("--sample", sample, Tr("cli", "One sample, by index"));
    CLI::Option* bySlot = which->add_option("--slot", slot, Tr("cli", "Every sample of a slot"));
    which->add_flag("--all")->description(Tr("cli", "Every sample of the level"));
    // require_option(1) on the group makes exactly one of --sample, --slot and --all required.
    // None, or two of them, is a parse error.
    which->require_option(1);
    sfxOption(extract);
    extract
        ->add_option("-o,--output", out,
                     Tr("cli",
                        "File for one sample (\".wav\" added when it has no extension), otherwise "
                        "a folder; files in a folder are named sample_NNNN.wav"))
        ->required();
    extract->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            TMainSfx sfx = cli::SfxFor(l, level, sfxPath, std::cerr);
            // The group admits exactly one of the three, so checking --sample, then --slot, and
            // otherwise falling to All covers every case.
            cli::ExtractWhat what = bySample->count() ? cli::ExtractWhat::Sample
                                    : bySlot->count() ? cli::ExtractWhat::Slot
                                                      : cli::ExtractWhat::All;
            // sample is passed only for Sample; Slot and All both get slot, which keeps its
            // initial 0 unless --slot was given.
            for (const auto& name :
                 cli::Extract(l, what, what == cli::ExtractWhat::Sample ? sample : slot, out, &sfx))
                std::cout << name << '\n';
            return 0;
        };
    });

    CLI::App* add = app.add_subcommand(
        "add",
        Tr("cli", "Add a WAV file to a slot as one more sample (byte for byte when it fits)"));
    add->add_option("LEVEL", level, Tr("cli", "Level file"))->required();
    add->add_option("SLOT", slot, Tr("cli", "Slot number"))->required();
    add->add_option("WAV", wav, Tr("cli", "WAV file"))->required();
    formatFlags(add);
    output(add, false);
    sfxOption(add);
    add->callback([&] {
        run = [&] {
            // The lock on the written file comes before the level is read. Target is recomputed at
            // each use from the same level and out.
            const TFileLock held = cli::HoldForWriting(Target(level, out));
            TR2_Nivel l = cli::LoadOrRefuse(level);
            TMainSfx sfx = cli::SfxFor(l, level, sfxPath, std::cerr);
            // Checking for room first means a full slot map fails before the WAV is read or
            // converted.
            RequireRoomForSample(l, slot, &sfx);  // before the file is read
            std::string note;
            // note is filled by FitWavToLevel when it has something to report about the file. It
            // is printed only after the level has been written.
            Block file =
                cli::FitWavToLevel(wav, cli::AboutFile(wav, [&] { return ZReadWhole(wav); }), l,
                                   &sfx, cli::PolicyOf(convert, asIs), note);
            cli::AboutFile(wav, [&] { AddWavToSlot(l, slot, std::move(file), &sfx); });
            const TR2_SoundDetail* d = SlotEntry(l, slot);
            // The slot's last sample is reported as the added one: its first index plus its count
            // minus one. For example, Sample 40 with a count of 3 after the add gives 42. d is
            // read after the add, so the count includes the new sample.
            int index = d->Sample + SampleCount(*d) - 1;
            cli::WriteLevel(l, Target(level, out), &sfx);
            if (!note.empty()) std::cout << wav << ": " << note << '\n';
            std::cout << Format(Tr("cli", "slot %1: added sample %2 (%3 bytes)"), slot, index,
                                SampleImage(l, index, &sfx).size())
                      << "; " << cli::Wrote(Target(level, out)) << '\n';
            return 0;
        };
    });

    CLI::App* replace = app.add_subcommand(
        "replace", Tr("cli", "Put a WAV file in place of a sample (byte for byte when it fits)"));
    replace->add_option("LEVEL", level, Tr("cli", "Level file"))->required();
    replace->add_option("SAMPLE", sample, Tr("cli", "Sample index"))->required();
    replace->add_option("WAV", wav, Tr("cli", "WAV file"))->required();
    formatFlags(replace);
    output(replace, false);
    sfxOption(replace);
    replace->callback([&] {
        run = [&] {
            const TFileLock held = cli::HoldForWriting(Target(level, out));
            TR2_Nivel l = cli::LoadOrRefuse(level);
            TMainSfx sfx = cli::SfxFor(l, level, sfxPath, std::cerr);
            RequireWritableSamples(l, &sfx);  // before the file is read
            // The returned image is thrown away; the call serves only as a check on the index
            // before any WAV is read.
            SampleImage(l, sample, &sfx);     // refuses a sample the level does not have
            std::string note;
            Block file =
                cli::FitWavToLevel(wav, cli::AboutFile(wav, [&] { return ZReadWhole(wav); }), l,
                                   &sfx, cli::PolicyOf(convert, asIs), note);
            cli::AboutFile(wav, [&] { ReplaceSample(l, std::move(file), sample, &sfx); });
            cli::WriteLevel(l, Target(level, out), &sfx);
            if (!note.empty()) std::cout << wav << ": " << note << '\n';
            std::cout << Format(Tr("cli", "replaced sample %1 (%2 bytes)"), sample,
                                SampleImage(l, sample, &sfx).size())
                      << "; " << cli::Wrote(Target(level, out)) << '\n';
            return 0;
        };
    });

    CLI::App* remove = app.add_subcommand(
        "remove", Tr("cli",
                     "Take a sample out of a slot (not its last one); other slots that share "
                     "the slot's record keep it"));
    remove->add_option("LEVEL", level, Tr("cli", "Level file"))->required();
    remove->add_option("SLOT", slot, Tr("cli", "Slot number"))->required();
    remove
        ->add_option("SAMPLE", sample,
                     Tr("cli", "Sample index, as slots lists it: one of the slot's"))
        ->required();
    output(remove, false);
    sfxOption(remove);
    remove->callback([&] {
        run = [&] {
            const TFileLock held = cli::HoldForWriting(Target(level, out));
            TR2_Nivel l = cli::LoadOrRefuse(level);
            TMainSfx sfx = cli::SfxFor(l, level, sfxPath, std::cerr);
            // The removal result is kept, so RemovalLine can describe what happened to the slot
            // after the level is written.
            const SampleRemoval r = cli::RemoveSample(l, slot, sample, &sfx);
            cli::WriteLevel(l, Target(level, out), &sfx);
            std::cout << cli::RemovalLine(slot, r) << '\n'
                      << cli::Wrote(Target(level, out)) << '\n';
            return 0;
        };
    });

    CLI::App* set = app.add_subcommand(
        "set",
        Tr("cli",
           "Change the volume, chance, radius, pitch, playing mode and flags of a slot or a list "
           "of slots"));
    set->add_option("LEVEL", args,
                    Tr("cli",
                       "Level files, then the slot or a list of slots (LEVEL... SLOTS), such as "
                       "8 or 10-20,35,40"))
        ->required();
    // Declared in main's scope, so they outlive the callback closures that capture them by
    // reference.
    int volume = 0, chance = 0, radius = 0, pitchShift = 0;
    std::string mode;
    CLI::Option* volumeOpt =
        set->add_option("--volume", volume,
                        Tr("cli", "Volume in percent of the layout's loudest value"))
            ->check(CLI::Range(0, 100));
    // 0 is refused with the smallest chance the level's layout has, once it is read.
    CLI::Option* chanceOpt = set->add_option(
        "--chance", chance,
        Tr("cli", "Chance in percent as the game reads it, 1 to 100 (100: always)"));
    // Range checks run at parse time, so --radius 300 fails with status 2 before any level is
    // opened.
    CLI::Option* radiusOpt =
        set->add_option("--radius", radius,
                        Tr("cli", "Radius byte (TR3: blocks; TR4, TR5: blocks - 1)"))
            ->check(CLI::Range(0, 255));
    CLI::Option* modeOpt =
        set->add_option("--mode", mode,
                        Tr("cli",
                           "Playing mode: normal, wait (not again while playing), rewind (start "
                           "again) or loop (TR1: no normal)"))
            ->check(CLI::IsMember({"normal", "wait", "rewind", "loop"}));
    CLI::Option* noPanningOpt =
        set->add_flag("--no-panning")
            ->description(Tr("cli", "Heard in the middle whatever its direction (flag 0x1000)"));
    CLI::Option* panningOpt =
        set->add_flag("--panning")->description(Tr("cli", "Clear the no panning flag"));
    // excludes makes giving --panning and --no-panning together a parse error.
    noPanningOpt->excludes(panningOpt);
    CLI::Option* pitchShiftOpt =
        set->add_option("--pitch-shift", pitchShift,
                        Tr("cli",
                           "The pitch byte, -128 to 127: the sample plays at 1 + N/128 of its "
                           "speed (TR3 to TR5)"))
            ->check(CLI::Range(-128, 127));
    // The on and off options of one flag. Neither given means leave the flag as the level has it.
    struct FlagPair {
        CLI::Option* on;
        CLI::Option* off;
    };
    // Captures the set pointer by value, and adds --NAME and --no-NAME as mutually exclusive flags
    // with their descriptions built from what.
    auto flagPair = [set](const std::string& name, const std::string& what) {
        FlagPair p{
            set->add_flag("--" + name)->description(Format(Tr("cli", "Set the %1 flag"), what)),
            set->add_flag("--no-" + name)
                ->description(Format(Tr("cli", "Clear the %1 flag"), what))};
        p.on->excludes(p.off);
        return p;
    };
    FlagPair loop = flagPair("loop", Tr("cli", "Loop Sound (bit 0 of the playing mode)")),
             radio = flagPair("radio", Tr("cli", "Radio (bit 1 of the playing mode)")),
             variable = flagPair("variable", Tr("cli", "Variable (random volume)")),
             pitch = flagPair("pitch", Tr("cli", "Pitch (random pitch)"));
    output(set, true);
    set->callback([&] {
        run = [&] {
            // Turns an option into an optional, so SlotChanges can tell "not given" from zero. For
            // example, --volume 0 gives optional(0), while no --volume gives nullopt.
            auto value = [](CLI::Option* o, int v) {
                return o->count() ? std::optional<int>(v) : std::nullopt;
            };
            // The on option is checked first. Since the two exclude each other, at most one of
            // them can have a count.
            auto flag = [](const FlagPair& p) {
                return p.on->count()    ? std::optional<bool>(true)
                       : p.off->count() ? std::optional<bool>(false)
                                        : std::nullopt;
            };
            // At least one level plus the slot list are needed. "set a.tr2" alone is a usage
            // error.
            if (args.size() < 2)
                throw cli::UsageError(Tr("cli", "set: give LEVEL... SLOTS (see set --help)"));
            // The last argument is always the slot list, so "set a.tr2 b.tr2 8 --volume 50"
            // changes slot 8 in both levels.
            const std::vector<std::int32_t> setSlots = cli::SlotList(args.back(), "SLOT");
            levels.assign(args.begin(), args.end() - 1);
            // Designated initializers name each field. Any field left nullopt means "no change"
            // for that property.
            cli::SlotChanges c{.VolumePercent = value(volumeOpt, volume),
                               .Radius = value(radiusOpt, radius),
                               .Loop = flag(loop),
                               .Radio = flag(radio),
                               .Variable = flag(variable),
                               .Pitch = flag(pitch),
                               .PitchValue = value(pitchShiftOpt, pitchShift),
                               .GameChance = value(chanceOpt, chance),
                               .Mode = modeOpt->count() ? ModeFromWord(mode) : std::nullopt,
                               .NoPanning = flag({noPanningOpt, panningOpt})};
            // Thrown before any level is locked or opened, so a set with no change options writes
            // nothing.
            if (cli::NoChanges(c))
                throw cli::UsageError(Tr("cli", "set: nothing to change (see set --help)"));
            // All output paths are worked out before the loop, so a bad -o stops the command
            // before the first level is touched.
            const std::vector<std::string> outputs = cli::OutputsFor(levels, out, "-o");
            const bool several = levels.size() > 1;
            return cli::ForEachLevel(levels, [&](std::size_t i, std::ostream& o) {
                const TFileLock held = cli::HoldForWriting(outputs[i]);
                TR2_Nivel l = cli::LoadOrRefuse(levels[i]);
                const cli::SetResult r = cli::ApplyChangesToSlots(l, setSlots, c);
                cli::WriteLevel(l, outputs[i]);
                // The stream only collects SlotNames' warnings and is then dropped, so this
                // command prints them nowhere.
                std::ostringstream ignored;  // a missing names file only leaves the name out
                auto rows = cli::SlotRows(l, cli::SlotNames(l, ignored));
                std::vector<cli::SlotRow> changed;
                // rows is indexed by slot number, so only the slots ApplyChangesToSlots lists as
                // changed are printed.
                for (std::int32_t s : r.Changed) changed.push_back(rows.at(std::size_t(s)));
                std::ostringstream lines;
                cli::PrintSlots(lines, changed);
                // Singular or plural text follows the count, and NumberRanges puts the slot
                // numbers into one list.
                if (!r.Empty.empty())
                    lines << "note: "
                          << Format(
                                 r.Empty.size() == 1
                                     ? Tr("cli", "slot %1 is empty (vacio) and left as it is")
                                     : Tr("cli", "slots %1 are empty (vacio) and left as they are"),
                                 NumberRanges(r.Empty))
                          << '\n';
                if (!r.AlsoChanged.empty())
                    lines << "note: "
                          << Format(r.AlsoChanged.size() == 1
                                        ? Tr("cli",
                                             "slot %1 shares a changed record and changes "
                                             "too")
                                        : Tr("cli",
                                             "slots %1 share a changed record and change "
                                             "too"),
                                    NumberRanges(r.AlsoChanged))
                          << '\n';
                // One level and one slot, or one line a level: the row and where it went on
                // one line, as always.
                if (several && setSlots.size() == 1 && r.AlsoChanged.empty())
                    o << WithoutNewline(lines.str()) << "; " << cli::Wrote(outputs[i]) << '\n';
                else
                    o << lines.str() << cli::Wrote(outputs[i]) << '\n';
            });
        };
    });

    CLI::App* mute = app.add_subcommand("mute", Tr("cli", "Set the volume of every sound to zero"));
    mute->add_option("LEVEL", levels, Tr("cli", "Level files"))->required();
    output(mute, true);
    mute->callback([&] {
        run = [&] {
            const std::vector<std::string> outputs = cli::OutputsFor(levels, out, "-o");
            return cli::ForEachLevel(levels, [&](std::size_t i, std::ostream& o) {
                const TFileLock held = cli::HoldForWriting(outputs[i]);
                TR2_Nivel l = cli::LoadOrRefuse(levels[i]);
                // SilenceAll returns how many entries it changed, and that count is what the line
                // reports.
                std::size_t n = SilenceAll(l);
                cli::WriteLevel(l, outputs[i]);
                o << Format(Tr("cli", "muted %1 sound entries"), n) << "; "
                  << cli::Wrote(outputs[i]) << '\n';
            });
        };
    });

    CLI::App* play = app.add_subcommand(
        "play", Tr("cli",
                   "Play a slot's samples one after the other, or as the game plays it "
                   "(--as-game)"));
    play->add_option("LEVEL", level, Tr("cli", "Level file"))->required();
    play->add_option("SLOT", slot, Tr("cli", "Slot number"))->required();
    sfxOption(play);
    cli::PreviewOptions preview;
    cli::AddPreviewOptions(play, preview);
    play->callback([&] {
        run = [&] {
            // The as-game preview does its own loading, so none of the steps below run for it.
            if (preview.AsGame) return cli::PlayAsGame(level, slot, sfxPath, preview);
            TR2_Nivel l = cli::LoadOrRefuse(level);
            TMainSfx sfx = cli::SfxFor(l, level, sfxPath, std::cerr);
            const TR2_SoundDetail* d = SlotEntry(l, slot);  // refuses a slot outside the map
            // For a slot outside the map PlaySlot is still called, so its message box reports the
            // problem through ConsoleMessageBox. The command then returns 1.
            if (d == nullptr) {  // says so in its message box; nothing to load or play
                PlaySlot(l, slot, &sfx);
                return 1;
            }
            if (SampleCount(*d) == 0)
                throw Exception(Format(Tr("cli", "slot %1 has no samples"), slot));
            // Numbering starts at the slot's first sample, so warnings name samples by their index
            // in the level.
            ReportingPlayer player(d->Sample);
            // Installs the stack player as the global sound player only while PlaySlot runs. The
            // destructor removes it on return or on an exception, so the global pointer never
            // outlives player.
            struct Installed {
                explicit Installed(ISoundPlayer* p) { platform::SetSoundPlayer(p); }
                ~Installed() { platform::SetSoundPlayer(nullptr); }
            } installed(&player);
            PlaySlot(l, slot, &sfx);
            // A slot that played nothing (no audio device, no sample it could decode or
            // reach) is a failure; the reasons have been told.
            if (player.Played() == 0) {
                std::cerr << "quenvar-cli: error: "
                          << Format(Tr("cli", "%1: no sample of slot %2 could be played"), level,
                                    slot)
                          << '\n';
                return 1;
            }
            return 0;
        };
    });

    // The transfer verbs and diff get the same run, and their callbacks fill it like the commands
    // above.
    cli::AddTransferVerbs(app, run);
    CLI::App* diff = cli::AddDiffVerb(app, run);
    // CLI11 keeps option groups as nameless subcommands, so the filter puts only real commands
    // under the translated heading.
    for (CLI::App* command :
         app.get_subcommands([](CLI::App* c) { return !c->get_name().empty(); }))
        command->group(Tr("cli", "Subcommands"));

    // Set last: a subcommand takes its parent's footer when it is made.
    const std::string several = Tr(
        "cli", "Several levels: each is handled on its own; the exit status is 1 if any failed.");
    // Set after every command exists, so only the commands named here get these footers; the
    // others keep none.
    for (CLI::App* cmd : {dump, samples}) cmd->footer(several);
    for (CLI::App* cmd : {set, mute})
        cmd->footer(several + "\n" +
                    Tr("cli",
                       "Changed levels are written over themselves, or into the existing "
                       "folder -o names."));
    resave->footer(several + "\n" +
                   Tr("cli",
                      "resave LEVEL OUT writes LEVEL to OUT (into OUT when it is a folder); "
                      "resave LEVEL... --into DIR writes each into DIR."));
    app.footer(Tr("cli",
                  "dump, samples, set, mute and resave take several levels (see their "
                  "--help).") +
               "\n" +
               Tr("cli",
                  "Exit status: 0 done; 1 an error (with several levels: any of them "
                  "failed); 2 a command line it cannot use.") +
               " " + Tr("cli", "diff: 0 the same, 1 different, 2 an error."));
    // Taken before the command or after it (the commands pass it up); ChooseLanguage has
    // already acted on it.
    std::string language;
    // Registered for --help and for checking only. The language was already chosen from argv
    // before parsing, and a value other than es or en fails here with status 2.
    app.add_option("--lang", language,
                   Tr("cli",
                      "Language of the messages: es or en (default: from LC_ALL, "
                      "LC_MESSAGES or LANG)"))
        ->check(CLI::IsMember({"es", "en"}));
    const std::string versionLine = version::Line("quenvar-cli");
    app.set_version_flag("--version", versionLine,
                         Tr("cli", "Print the version (and commit) and exit"));
    // The manual flags get the same version line as --version.
    cli::AddManualFlags(app, versionLine);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the message and returns CLI11's code: 0 for --help or --version,
        // otherwise non-zero, which becomes 2.
        return app.exit(e) == 0 ? 0 : 2;  // help asked for: 0
    }
    // Starts at 1, so a failed run never falls through as 0.
    int status = 1;
    // JSON is the same whatever the language: the texts it holds (formats, reasons, the
    // errors of levels it could not read) are English, the language of its field names, and
    // so are the messages about the levels it lists, which are the same texts.
    if (json) cli::UseLanguage(cli::Language::English);
    try {
        // run has been filled by the callback of the one parsed subcommand.
        status = run();
    } catch (const cli::UsageError& e) {
        std::cerr << "quenvar-cli: " << e.what() << '\n';
        status = 2;
    } catch (const std::exception& e) {
        std::cerr << "quenvar-cli: error: " << e.what() << '\n';
        status = 1;
    }
    // Output that did not reach its file (a full disk, a closed pipe) is a failure too.
    std::cout.flush();
    // Both the C++ stream and C stdio are checked, since output may have gone through either.
    // fflush reports a failure now, and ferror reports an earlier one.
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "quenvar-cli: error: "
                  << Tr("cli", "the output could not be written (standard output)") << '\n';
        // diff already uses 1 for "different", so a lost output is 2 there. Other commands keep a
        // non-zero status and turn 0 into 1.
        if (diff->parsed())
            status = 2;  // diff's 1 says that the levels differ
        else if (status == 0)
            status = 1;
    }
    return status;
}
