// "play --as-game": a slot played as the game plays it (gamepreview.h), through the audio
// module's player, or rendered into a WAV file that scripts and tests can check.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace cli {

struct PreviewOptions {
    bool AsGame = false;
    int Times = 1;
    int IntervalMs = 1000;
    double Distance = 0;                // blocks
    std::optional<std::uint32_t> Seed;  // absent: a fresh one, which is printed
    std::optional<double> Length;       // seconds
    std::string Output;                 // a WAV file to write instead of playing
};

// Adds --as-game and the options that go with it to the play command.
void AddPreviewOptions(CLI::App* play, PreviewOptions& options);

// Plays (or renders) the slot of the level as the game would and prints what each trigger
// did; returns the exit status. sfxPath is play's --sfx.
int PlayAsGame(const std::string& level, std::int32_t slot, const std::string& sfxPath,
               const PreviewOptions& options);

}  // namespace cli
