// quenvar-cli's audio work (libsndfile, libsamplerate and SDL2) lives in a module of its
// own, quenvar-audio.so, which the program loads the first time a command needs it: play
// (also as the game plays it), samples, and add and replace when they inspect or convert
// a file. Every other command
// starts without any audio library.
//
// Commands reach the audio functions through Audio(), which loads the module on first use
// and hands back its table; the entries have the same signatures as the functions of
// wavformat.h they stand for:
//
//     const cli::AudioModule& a = cli::Audio();  // raises EModuleError when it cannot load
//     audio::WavDecision d = a.DecideWav(bytes, levelFormat);
//     if (d.Fit == audio::WavFit::Differs) bytes = a.ConvertWav(bytes, d.Level);
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/gamepreview.h"
#include "audio/sdl_player.h"
#include "audio/wavformat.h"
#include "platform/platform.h"
#include "platform/translate.h"

class SampleStore;

namespace cli {

// The module's file name and its one exported function, which returns the table when the
// module was built from the same interface (AudioModuleVersion and the sizes match), and
// nullptr otherwise.
inline constexpr const char* AudioModuleFile = "quenvar-audio.so";
inline constexpr const char* AudioModuleEntry = "quenvar_audio_module";
// Raise when the table or a type it passes changes meaning.
inline constexpr std::uint32_t AudioModuleVersion = 3;

struct AudioModule {
    std::uint32_t Version = AudioModuleVersion;
    std::uint32_t Size = sizeof(AudioModule);

    audio::WavInfo (*InspectWav)(std::span<const std::uint8_t> image);
    std::string (*DescribeFormat)(const audio::WavFormat& format);
    audio::WavFormat (*DefaultLevelFormat)(int formatKind);
    audio::WavFormat (*LevelFormat)(std::span<const audio::WavInfo> samples,
                                    const audio::WavFormat& fallback);
    std::vector<audio::WavInfo> (*InspectSamples)(const SampleStore& store);
    audio::WavFormat (*LevelSampleFormat)(const SampleStore& store, int formatKind);
    audio::WavDecision (*DecideWav)(std::span<const std::uint8_t> file,
                                    const audio::WavFormat& level);
    bool (*CanConvertTo)(const audio::WavFormat& target);
    std::vector<std::uint8_t> (*ConvertWav)(std::span<const std::uint8_t> image,
                                            const audio::WavFormat& target);

    // A new SDL2 player (SdlSoundPlayer), and why the last PlayWav of a player made here
    // returned false.
    std::unique_ptr<ISoundPlayer> (*NewPlayer)();
    SdlSoundPlayer::Failure (*LastFailure)(const ISoundPlayer& player);

    // Installs the program's translator in the module's own copy of the platform layer, so
    // that the texts made inside the module (formats, refusals) are in the program's
    // language.
    void (*SetTranslator)(platform::Translator translator);
    // The game preview (gamepreview.h): made from a slot's sample images, and rendered
    // whole into a WAV image. A player from NewPlayer plays it as a source.
    std::unique_ptr<audio::GamePreview> (*MakeGamePreview)(
        std::span<const std::span<const std::uint8_t>> images, const GameSound& sound,
        const audio::PreviewPlan& plan);
    std::vector<std::uint8_t> (*RenderPreviewWav)(audio::GamePreview& preview);
};

// The ABI check the entry function makes: what the caller was built with.
struct AudioModuleRequest {
    std::uint32_t Version;
    std::uint32_t Size;
    std::uint32_t WavInfoSize;
    std::uint32_t WavFormatSize;
    std::uint32_t GameSoundSize;
    std::uint32_t PreviewPlanSize;
};

inline AudioModuleRequest ThisBuildsRequest() {
    return {AudioModuleVersion,       sizeof(AudioModule), sizeof(audio::WavInfo),
            sizeof(audio::WavFormat), sizeof(GameSound),   sizeof(audio::PreviewPlan)};
}

// The loaded module's table (loaded on the first call; later calls return the same).
// Raises EModuleError, naming the file and where it was looked for, when the module is
// missing, cannot be loaded or comes from another build.
const AudioModule& Audio();

}  // namespace cli

// The type of the entry function the module exports (with C linkage, under
// AudioModuleEntry).
using AudioModuleEntryFunction = const cli::AudioModule* (*)(const cli::AudioModuleRequest*);
