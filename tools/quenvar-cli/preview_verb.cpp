/*
 * Adds --as-game to the play command and carries out the game-like preview it asks for.
 * AddPreviewOptions binds every option to a PreviewOptions that must outlive the parse, because
 * PlayAsGame reads it afterwards. PlayAsGame loads the level, finds the slot's record, gathers the
 * samples a trigger may draw, and fills an audio::PreviewPlan from the options. It then either
 * renders the preview to a WAV file or plays it through the audio module's player. Finally it
 * prints one line per trigger and a summary, and returns 1 when nothing could be played or
 * decoded.
 */
#include "preview_verb.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <span>
#include <sstream>
#include <vector>

#include "audio_module.h"
#include "commands.h"
#include "platform/translate.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace cli {
namespace {

// Formats v with exactly `places` decimals through printf's "%.*f"; for example, Fixed(0.5, 3)
// gives "0.500".
std::string Fixed(double v, int places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return buf;
}

// One line per trigger: when, and what it did.
void PrintTriggers(std::ostream& out, const audio::GamePreview& preview, std::int32_t first) {
    // Numbers the triggers from 1 in the printed text, in the order Triggers() returns them.
    int n = 0;
    for (const audio::PreviewTrigger& t : preview.Triggers()) {
        out << Format(Tr("cli", "trigger %1 at %2 s: "), ++n,
                      Fixed(double(t.Frame) / preview.Rate(), 3));
        // Place is the drawn sample's offset among the slot's samples, so with first 40 and Place
        // 2 the line names sample 42.
        const std::int32_t sample = first + t.Place;
        const std::string speed = Fixed(t.Speed, 3), gain = Fixed(t.Gain, 3);
        switch (t.Outcome) {
            case audio::TriggerOutcome::Played:
                out << Format(Tr("cli", "sample %1, speed %2, gain %3"), sample, speed, gain);
                break;
            case audio::TriggerOutcome::Restarted:
                out << Format(Tr("cli", "sample %1, speed %2, gain %3 (restarted)"), sample, speed,
                              gain);
                break;
            case audio::TriggerOutcome::Ignored:
                out << Tr("cli", "ignored (the sound still plays)");
                break;
            case audio::TriggerOutcome::Skipped:
                out << Tr("cli", "skipped (chance)");
                break;
            case audio::TriggerOutcome::Inaudible:
                out << Tr("cli", "not heard (beyond the range, or no loudness left)");
                break;
            case audio::TriggerOutcome::Undecodable:
                out << Format(Tr("cli", "sample %1 is not a sound it can decode"), sample);
                break;
        }
        out << '\n';
    }
}

// Only Played and Restarted count as heard; every other outcome is silence in the summary count.
bool Sounded(const audio::PreviewTrigger& t) {
    return t.Outcome == audio::TriggerOutcome::Played ||
           t.Outcome == audio::TriggerOutcome::Restarted;
}

}  // namespace

void AddPreviewOptions(CLI::App* play, PreviewOptions& o) {
    // Each option after this one calls needs(asGame), so CLI11 refuses it on a play without
    // --as-game.
    CLI::Option* asGame = play->add_flag(
        "--as-game", o.AsGame,
        Tr("cli",
           "Play as the game does: each trigger draws one of the slot's samples at random, at the "
           "record's volume and pitch, with its chance, random pitch and volume, playing mode and "
           "fall-off over distance"));
    play->add_option("--times", o.Times, Tr("cli", "Triggers (default 1)"))
        ->check(CLI::Range(1, 1000))
        ->needs(asGame);
    play->add_option("--interval", o.IntervalMs,
                     Tr("cli", "Milliseconds between triggers (default 1000)"))
        ->check(CLI::Range(0, 600000))
        ->needs(asGame);
    play->add_option("--distance", o.Distance,
                     Tr("cli", "Blocks between the sound and the listener (default 0)"))
        ->check(CLI::Range(0.0, 1000.0))
        ->needs(asGame);
    // Goes through a callback rather than a bound variable so that Seed stays empty unless --seed
    // is given; that empty value is what makes PlayAsGame draw a fresh seed.
    play->add_option_function<std::uint32_t>(
            "--seed", [&o](const std::uint32_t& s) { o.Seed = s; },
            Tr("cli",
               "Seed of the random draws, to hear the same again (default: a new one, printed)"))
        ->needs(asGame);
    // Length stays empty unless given, which is how a looped slot is left to play until stopped.
    play->add_option_function<double>(
            "--length", [&o](const double& s) { o.Length = s; },
            Tr("cli", "Seconds to play or write; a looped sound plays until stopped without it"))
        ->check(CLI::Range(0.001, 600.0))
        ->needs(asGame);
    play->add_option("-o,--output", o.Output,
                     Tr("cli",
                        "Write the preview to this WAV file (16-bit mono, 44100 Hz) instead of "
                        "playing it"))
        ->needs(asGame);
}

int PlayAsGame(const std::string& level, std::int32_t slot, const std::string& sfxPath,
               const PreviewOptions& o) {
    TR2_Nivel l = LoadOrRefuse(level);
    TMainSfx sfx = SfxFor(l, level, sfxPath, std::cerr);
    const TR2_SoundDetail* d = SlotEntry(l, slot);  // refuses a slot outside the map
    // With no record for the slot, PlaySlot is still called so that the play command's own message
    // is shown; the status is then 1.
    if (d == nullptr) {
        PlaySlot(l, slot, &sfx);  // says "Slot vacio sin sonido" in its message box
        return 1;
    }
    const GameSound game = GameSoundOf(SoundLayoutOf(l), *d);
    // A looped sound with no --length never ends, so writing it to a file is refused up front;
    // playing it without --length is allowed.
    if (game.Mode == PlayMode::Loop && !o.Length && !o.Output.empty())
        throw UsageError(Format(Tr("cli",
                                   "play: slot %1 loops and never ends; give --length SECONDS to "
                                   "write it to a file"),
                                slot));
    // The samples a trigger draws from, as the game counts them (at least the first).
    std::vector<std::span<const std::uint8_t>> images;
    // Takes at least one image even when Choices is 0; with Sample 40 and Choices 3, the images
    // are samples 40, 41 and 42.
    for (int place = 0; place < std::max(1, game.Choices); ++place)
        images.push_back(SampleImage(l, std::int32_t{d->Sample} + place, &sfx));

    audio::PreviewPlan plan;
    plan.Times = o.Times;
    // Converts milliseconds to seconds; 1500 becomes 1.5.
    plan.IntervalSeconds = o.IntervalMs / 1000.0;
    plan.DistanceBlocks = o.Distance;
    // Takes a seed from random_device when --seed is absent; the summary prints it so the same
    // draws can be repeated.
    plan.Seed = o.Seed ? *o.Seed : std::random_device{}();
    plan.LengthSeconds = o.Length;

    const AudioModule& a = Audio();
    std::unique_ptr<audio::GamePreview> preview = a.MakeGamePreview(images, game, plan);
    // Holds the "wrote" line so that it comes after the trigger lines and the summary, not before
    // them.
    std::ostringstream written;
    if (!o.Output.empty()) {
        const std::vector<std::uint8_t> wav = a.RenderPreviewWav(*preview);
        ExtractSample(wav, o.Output);
        written << Format(Tr("cli", "wrote %1"), o.Output) << '\n';
    } else {
        std::unique_ptr<ISoundPlayer> player = a.NewPlayer();
        // On a failed start, LastFailure picks the message: no device, stopped, or any other
        // failure, which is reported as the device having stopped.
        if (!player->PlaySource(*preview)) {
            using F = SdlSoundPlayer::Failure;
            const F why = a.LastFailure(*player);
            std::cerr << "quenvar-cli: error: "
                      << Format(Tr("cli", "%1: slot %2 could not be played: %3"), level, slot,
                                why == F::NoDevice  ? Tr("cli", "no audio device could be opened")
                                : why == F::Stopped ? Tr("cli", "playback was stopped")
                                                    : Tr("cli", "the audio device stopped"))
                      << '\n';
            return 1;
        }
    }
    // The triggers are printed after the preview has been rendered or played.
    PrintTriggers(std::cout, *preview, d->Sample);
    const auto& triggers = preview->Triggers();
    const auto sounded = std::count_if(triggers.begin(), triggers.end(), Sounded);
    std::cout << Format(Tr("cli", "slot %1: %2 of %3 triggers sounded (seed %4)"), slot, sounded,
                        triggers.size(), plan.Seed)
              << '\n'
              << written.str();
    // Silence for want of a sound it could decode is a failure, as for play.
    const bool undecodable =
        std::any_of(triggers.begin(), triggers.end(), [](const audio::PreviewTrigger& t) {
            return t.Outcome == audio::TriggerOutcome::Undecodable;
        });
    // This is a failure only when nothing sounded and at least one sample could not be decoded;
    // triggers that were all skipped by chance or out of range still return 0.
    if (sounded == 0 && undecodable) {
        std::cerr << "quenvar-cli: error: "
                  << Format(Tr("cli", "%1: no sample of slot %2 could be played"), level, slot)
                  << '\n';
        return 1;
    }
    return 0;
}

}  // namespace cli
