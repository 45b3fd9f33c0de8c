// quenvar-cli: the command-line companion of the window program. It lists and edits the
// sound set of a level file with the same core operations as the window.
//
// Exit status: 0 done, 1 an error (message on stderr), 2 a command line it cannot use.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "platform/platform.h"
#include "platform/sdl_player.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer_verbs.h"

namespace {

// Message boxes become "caption: text" lines on stderr. A question is answered Yes: a
// command given on the command line has already been asked for.
class ConsoleMessageBox final : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned type) override {
        std::cerr << caption << ": " << text << '\n';
        const unsigned buttons = type & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    }
};

// Plays through SDL and says on stderr which samples could not be played, which the
// slot operation itself passes over in silence.
class ReportingPlayer final : public ISoundPlayer {
  public:
    explicit ReportingPlayer(int first) : next_(first) {}
    bool PlayWav(const std::uint8_t* data, std::size_t size) override {
        int index = next_++;
        bool played = player_.PlayWav(data, size);
        if (!played) {
            using F = SdlSoundPlayer::Failure;
            F why = player_.LastFailure();
            std::cerr << "quenvar-cli: warning: sample " << index << " could not be played: "
                      << (why == F::Undecodable ? "not a sound it can decode"
                          : why == F::NoDevice  ? "no audio device could be opened"
                          : why == F::Stopped   ? "playback was stopped"
                                                : "the audio device stopped")
                      << '\n';
        }
        return played;
    }
    void Stop() override { player_.Stop(); }
    void Resume() override { player_.Resume(); }

  private:
    SdlSoundPlayer player_;
    int next_;
};

std::string Target(const std::string& level, const std::string& out) {
    return out.empty() ? level : out;
}

}  // namespace

int main(int argc, char** argv) {
    ConsoleMessageBox box;
    platform::SetMessageBox(&box);

    CLI::App app{"Lists and edits the sound set of level files (TR1 to TR4)."};
    app.name("quenvar-cli");
    app.require_subcommand(1);

    std::string level, out, wav, sfxPath;
    std::int32_t slot = 0, sample = 0;
    bool json = false;
    std::function<int()> run;
    auto output = [&out](CLI::App* cmd) {
        cmd->add_option("-o,--output", out, "Write the changed level here instead of over LEVEL");
    };
    auto sfxOption = [&sfxPath](CLI::App* cmd) {
        cmd->add_option("--sfx", sfxPath,
                        "TR2/TR3: the MAIN.SFX to read the sounds from (default: the one in "
                        "the level's folder)");
    };

    CLI::App* dump = app.add_subcommand("dump", "Show the level's sections, sound map and samples");
    dump->add_option("LEVEL", level, "Level file")->required();
    dump->add_flag("--json", json, "Print JSON");
    dump->callback([&] {
        run = [&] {
            auto j = cli::DumpJson(cli::LoadOrRefuse(level));
            if (json)
                std::cout << j.dump(2) << '\n';
            else
                cli::PrintDump(std::cout, j);
            return 0;
        };
    });

    CLI::App* resave = app.add_subcommand("resave", "Load a level and save it in its own layout");
    resave->add_option("LEVEL", level, "Level file")->required();
    resave->add_option("OUT", out, "File to write")->required();
    resave->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            cli::WriteLevel(l, out);
            std::cout << "wrote " << out << '\n';
            return 0;
        };
    });

    CLI::App* slots = app.add_subcommand("slots", "List the sound slots");
    slots->add_option("LEVEL", level, "Level file")->required();
    slots->add_flag("--json", json, "Print JSON");
    slots->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            auto rows = cli::SlotRows(l, cli::SlotNames(l, std::cerr));
            if (json)
                std::cout << cli::SlotsJson(rows).dump(2) << '\n';
            else
                cli::PrintSlots(std::cout, rows);
            return 0;
        };
    });

    CLI::App* extract = app.add_subcommand("extract", "Write samples out as WAV files");
    extract->add_option("LEVEL", level, "Level file")->required();
    CLI::App* which = extract->add_option_group("which", "What to extract (one of them)");
    CLI::Option* bySample = which->add_option("--sample", sample, "One sample, by index");
    CLI::Option* bySlot = which->add_option("--slot", slot, "Every sample of a slot");
    which->add_flag("--all")->description("Every sample of the level");
    which->require_option(1);
    sfxOption(extract);
    extract
        ->add_option("-o,--output", out,
                     "File for one sample (\".wav\" added when it has no extension), otherwise "
                     "a folder; files in a folder are named sample_NNNN.wav")
        ->required();
    extract->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            TMainSfx sfx = cli::SfxFor(l, level, sfxPath, std::cerr);
            cli::ExtractWhat what = bySample->count() ? cli::ExtractWhat::Sample
                                    : bySlot->count() ? cli::ExtractWhat::Slot
                                                      : cli::ExtractWhat::All;
            for (const auto& name :
                 cli::Extract(l, what, what == cli::ExtractWhat::Sample ? sample : slot, out, &sfx))
                std::cout << name << '\n';
            return 0;
        };
    });

    CLI::App* add = app.add_subcommand("add", "Add a WAV file to a slot as one more sample");
    add->add_option("LEVEL", level, "Level file")->required();
    add->add_option("SLOT", slot, "Slot number")->required();
    add->add_option("WAV", wav, "WAV file, taken byte for byte")->required();
    output(add);
    add->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            AddWavToSlot(l, slot, wav);
            const TR2_SoundDetail* d = SlotEntry(l, slot);
            int index = d->Sample + SampleCount(*d) - 1;
            cli::WriteLevel(l, Target(level, out));
            std::cout << "slot " << slot << ": added sample " << index << " ("
                      << SampleImage(l, index).size() << " bytes); wrote " << Target(level, out)
                      << '\n';
            return 0;
        };
    });

    CLI::App* replace = app.add_subcommand("replace", "Put a WAV file in place of a sample");
    replace->add_option("LEVEL", level, "Level file")->required();
    replace->add_option("SAMPLE", sample, "Sample index")->required();
    replace->add_option("WAV", wav, "WAV file, taken byte for byte")->required();
    output(replace);
    replace->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            ReplaceSample(l, wav, sample);
            cli::WriteLevel(l, Target(level, out));
            std::cout << "replaced sample " << sample << " (" << SampleImage(l, sample).size()
                      << " bytes); wrote " << Target(level, out) << '\n';
            return 0;
        };
    });

    CLI::App* set = app.add_subcommand("set", "Change a slot's volume, chance, radius and flags");
    set->add_option("LEVEL", level, "Level file")->required();
    set->add_option("SLOT", slot, "Slot number")->required();
    int volume = 0, chance = 0, radius = 0;
    CLI::Option* volumeOpt =
        set->add_option("--volume", volume, "Volume in percent")->check(CLI::Range(0, 100));
    CLI::Option* chanceOpt =
        set->add_option("--chance", chance, "Chance in percent")->check(CLI::Range(0, 100));
    CLI::Option* radiusOpt =
        set->add_option("--radius", radius, "Radius")->check(CLI::Range(0, 255));
    struct FlagPair {
        CLI::Option* on;
        CLI::Option* off;
    };
    auto flagPair = [set](const std::string& name, const std::string& what) {
        FlagPair p{set->add_flag("--" + name)->description("Set the " + what + " flag"),
                   set->add_flag("--no-" + name)->description("Clear the " + what + " flag")};
        p.on->excludes(p.off);
        return p;
    };
    FlagPair loop = flagPair("loop", "Loop Sound"), radio = flagPair("radio", "Radio"),
             variable = flagPair("variable", "Variable"), pitch = flagPair("pitch", "Pitch");
    output(set);
    set->callback([&] {
        run = [&] {
            auto value = [](CLI::Option* o, int v) {
                return o->count() ? std::optional<int>(v) : std::nullopt;
            };
            auto flag = [](const FlagPair& p) {
                return p.on->count()    ? std::optional<bool>(true)
                       : p.off->count() ? std::optional<bool>(false)
                                        : std::nullopt;
            };
            cli::SlotChanges c{value(volumeOpt, volume),
                               value(chanceOpt, chance),
                               value(radiusOpt, radius),
                               flag(loop),
                               flag(radio),
                               flag(variable),
                               flag(pitch)};
            if (cli::NoChanges(c)) throw cli::UsageError("set: nothing to change (see set --help)");
            TR2_Nivel l = cli::LoadOrRefuse(level);
            cli::ApplyChanges(l, slot, c);
            cli::WriteLevel(l, Target(level, out));
            std::ostringstream ignored;  // a missing names file only leaves the name out
            auto rows = cli::SlotRows(l, cli::SlotNames(l, ignored));
            cli::PrintSlots(std::cout, {rows.at(static_cast<std::size_t>(slot))});
            std::cout << "wrote " << Target(level, out) << '\n';
            return 0;
        };
    });

    CLI::App* mute = app.add_subcommand("mute", "Set the volume of every sound to zero");
    mute->add_option("LEVEL", level, "Level file")->required();
    output(mute);
    mute->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            std::size_t n = SilenceAll(l);
            cli::WriteLevel(l, Target(level, out));
            std::cout << "muted " << n << " sound entries; wrote " << Target(level, out) << '\n';
            return 0;
        };
    });

    CLI::App* play = app.add_subcommand("play", "Play a slot's samples one after the other");
    play->add_option("LEVEL", level, "Level file")->required();
    play->add_option("SLOT", slot, "Slot number")->required();
    sfxOption(play);
    play->callback([&] {
        run = [&] {
            TR2_Nivel l = cli::LoadOrRefuse(level);
            TMainSfx sfx = cli::SfxFor(l, level, sfxPath, std::cerr);
            const TR2_SoundDetail* d = SlotEntry(l, slot);  // refuses a slot outside the map
            ReportingPlayer player(d ? d->Sample : 0);
            struct Installed {
                explicit Installed(ISoundPlayer* p) { platform::SetSoundPlayer(p); }
                ~Installed() { platform::SetSoundPlayer(nullptr); }
            } installed(&player);
            PlaySlot(l, slot, &sfx);
            return d == nullptr ? 1 : 0;  // an empty slot: its message is on stderr
        };
    });

    cli::AddTransferVerbs(app, run);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;  // help asked for: 0
    }
    try {
        return run();
    } catch (const cli::UsageError& e) {
        std::cerr << "quenvar-cli: " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quenvar-cli: error: " << e.what() << '\n';
        return 1;
    }
}
