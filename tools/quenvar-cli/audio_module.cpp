// The audio module of quenvar-cli (quenvar-audio.so): the functions of wavformat.h and the
// SDL2 player, handed to the program as one table. Built with the program's own compile
// flags (sanitizers included) and linked with libsndfile, libsamplerate and SDL2; only the
// entry function is exported.
#include "audio_module.h"

#include "audio/gamepreview.h"
#include "audio/sdl_player.h"
#include "audio/wavformat.h"

namespace {

std::unique_ptr<ISoundPlayer> NewPlayer() {
    return std::make_unique<SdlSoundPlayer>();
}

SdlSoundPlayer::Failure LastFailure(const ISoundPlayer& player) {
    // Only players NewPlayer made come here.
    return static_cast<const SdlSoundPlayer&>(player).LastFailure();
}

cli::AudioModule MakeTable() {
    cli::AudioModule t;
    t.InspectWav = &audio::InspectWav;
    t.DescribeFormat = &audio::DescribeFormat;
    t.DefaultLevelFormat = &audio::DefaultLevelFormat;
    t.LevelFormat =
        static_cast<audio::WavFormat (*)(std::span<const audio::WavInfo>, const audio::WavFormat&)>(
            &audio::LevelFormat);
    t.InspectSamples = &audio::InspectSamples;
    t.LevelSampleFormat = &audio::LevelSampleFormat;
    t.DecideWav = &audio::DecideWav;
    t.CanConvertTo = &audio::CanConvertTo;
    t.ConvertWav = &audio::ConvertWav;
    t.NewPlayer = &NewPlayer;
    t.LastFailure = &LastFailure;
    t.SetTranslator = &platform::SetTranslator;
    t.MakeGamePreview = &audio::MakeGamePreview;
    t.RenderPreviewWav = &audio::RenderPreviewWav;
    return t;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const cli::AudioModule* quenvar_audio_module(
    const cli::AudioModuleRequest* request) {
    const cli::AudioModuleRequest mine = cli::ThisBuildsRequest();
    if (request == nullptr || request->Version != mine.Version || request->Size != mine.Size ||
        request->WavInfoSize != mine.WavInfoSize || request->WavFormatSize != mine.WavFormatSize ||
        request->GameSoundSize != mine.GameSoundSize ||
        request->PreviewPlanSize != mine.PreviewPlanSize)
        return nullptr;
    static const cli::AudioModule table = MakeTable();
    return &table;
}
