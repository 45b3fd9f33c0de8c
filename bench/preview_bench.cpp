// The game preview: how soon the first frames are ready after the user asks (decoding a
// 1 s sample, setting up the preview and making the first device block; and the same
// through the SDL player, device opening included, with SDL's dummy driver), and how much
// faster than real time 1000 triggers of a 1 s sample render (random pitch and volume on,
// one trigger a second, so that 1000 s of sound are made).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "audio/gamepreview.h"
#include "audio/sdl_player.h"
#include "audio/wavformat.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using Clock = std::chrono::steady_clock;

// One second of a 16-bit 22050 Hz mono WAV image, a tone with some noise.
const std::vector<std::uint8_t>& OneSecondWav() {
    static const std::vector<std::uint8_t> image = [] {
        std::vector<float> frames(22050);
        std::uint32_t x = 1;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            const double noise = double(x >> 8) / double(1u << 24) - 0.5;
            frames[i] =
                float(0.6 * std::sin(2 * 3.14159265358979 * 440 * double(i) / 22050) + 0.1 * noise);
        }
        audio::WavFormat f;
        f.Codec = audio::WavCodec::Pcm16;
        f.Rate = 22050;
        f.Channels = 1;
        return audio::EncodeWav(frames, f);
    }();
    return image;
}

// A TR4 record at full volume with random pitch and volume, as the game reads it.
GameSound Varied() {
    TR2_SoundDetail d;
    d.Volume = 255;
    d.Radius = 9;
    d.Flags = static_cast<std::uint16_t>(FlagPitch | FlagVariable | (1 << 2));
    return GameSoundOf(SoundLayoutOf(4), d);
}

// Press to first frame, without a device: decode, set up, first device block.
void BM_PreviewStart(benchmark::State& state) {
    const std::span<const std::uint8_t> images[] = {OneSecondWav()};
    std::vector<float> block(1024);
    for (auto _ : state) {
        audio::GamePreview preview(audio::DecodeForPreview(images), Varied(), audio::PreviewPlan{});
        benchmark::DoNotOptimize(preview.Pull(block.data(), block.size()));
    }
}
BENCHMARK(BM_PreviewStart)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// A source that notes when its first block was asked for and stops the player there.
class TimedSource final : public ISoundSource {
  public:
    TimedSource(audio::GamePreview& preview, SdlSoundPlayer& player)
        : preview_(preview), player_(player) {}
    int Rate() const override { return preview_.Rate(); }
    int Channels() const override { return 1; }
    std::size_t Pull(float* out, std::size_t frames) override {
        const std::size_t n = preview_.Pull(out, frames);
        if (!first_) {
            first_ = Clock::now();
            player_.Stop();
        }
        return n;
    }
    std::optional<Clock::time_point> first_;

  private:
    audio::GamePreview& preview_;
    SdlSoundPlayer& player_;
};

// Press to first frame handed to the device, through the SDL player (dummy driver).
void BM_PreviewStartThroughSdl(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::span<const std::uint8_t> images[] = {OneSecondWav()};
    SdlSoundPlayer player;
    for (auto _ : state) {
        player.Resume();
        const Clock::time_point press = Clock::now();
        audio::GamePreview preview(audio::DecodeForPreview(images), Varied(), audio::PreviewPlan{});
        TimedSource source(preview, player);
        player.PlaySource(source);
        if (!source.first_) {
            state.SkipWithError("the player pulled nothing");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*source.first_ - press).count());
    }
}
// A fixed count: the time measured is a small part of each iteration (closing the device
// after the first frame is not measured), so a count chosen by the measured time would run
// for many minutes.
BENCHMARK(BM_PreviewStartThroughSdl)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// 1000 triggers, one a second, of the 1 s sample: 1000 s of sound. The counter is how many
// seconds of sound one second renders.
void BM_Render1000Triggers(benchmark::State& state) {
    const std::span<const std::uint8_t> images[] = {OneSecondWav()};
    const audio::PreviewSamples samples = audio::DecodeForPreview(images);
    audio::PreviewPlan plan;
    plan.Times = 1000;
    plan.IntervalSeconds = 1.0;
    plan.Seed = 1;
    double seconds = 0;
    for (auto _ : state) {
        audio::GamePreview preview(samples, Varied(), plan);
        std::vector<float> out = audio::RenderPreview(preview);
        seconds += double(out.size()) / audio::PreviewRate;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Render1000Triggers)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
