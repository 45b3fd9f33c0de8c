// Moving from slot to slot in the window on a level of 400 samples (100 slots of four
// one-second MS ADPCM samples, as retail levels keep them), with the samples' waveforms
// worked out in the background as the window does. Beside it, what decoding a slot's
// samples takes, which a selection would cost if it waited on it, and what showing a
// sample's tooltip with its picture takes once its peaks are known.
//
//     build/bin/bench_window_select [--benchmark_...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Unit1/Unit1.h"
#include "audio/waveform.h"
#include "audio/wavformat.h"
#include "base/le.h"
#include "synth/synth.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

constexpr int Slots = 100, SamplesPerSlot = 4, SlotStep = 3;

// A plain 16-bit PCM WAV image of a second of a tone that fades in and out.
std::vector<std::uint8_t> ToneWav(int seed) {
    const int rate = 22050, frames = rate;
    std::vector<std::uint8_t> w(44 + 2 * std::size_t(frames));
    auto tag = [&](std::size_t at, const char* t) {
        std::copy(t, t + 4, w.begin() + std::ptrdiff_t(at));
    };
    tag(0, "RIFF");
    PutU32(&w[4], std::uint32_t(w.size() - 8));
    tag(8, "WAVE");
    tag(12, "fmt ");
    PutU32(&w[16], 16);
    PutU16(&w[20], 1);
    PutU16(&w[22], 1);
    PutU32(&w[24], rate);
    PutU32(&w[28], rate * 2);
    PutU16(&w[32], 2);
    PutU16(&w[34], 16);
    tag(36, "data");
    PutU32(&w[40], std::uint32_t(2 * frames));
    const double hz = 200.0 + 37.0 * seed;
    for (int i = 0; i < frames; ++i) {
        const double envelope = std::sin(3.14159265 * i / frames);
        const auto v = static_cast<std::int16_t>(
            std::lround(12000 * envelope * std::sin(2 * 3.14159265 * hz * i / rate)));
        PutU16(&w[44 + 2 * std::size_t(i)], static_cast<std::uint16_t>(v));
    }
    return w;
}

// The level: a synthetic TR4 level whose sound set is 100 slots of four ADPCM samples.
std::string WriteLevel() {
    synth::Size size;
    size.Samples = 1;
    TR2_Nivel level = synth::MakeTR4(size);
    level.SoundMap.assign(SlotCount, -1);
    level.SoundDetails.clear();
    level.Samples.clear();
    audio::WavFormat adpcm;
    adpcm.Codec = audio::WavCodec::MsAdpcm;
    for (int s = 0; s < Slots; ++s) {
        TR2_SoundDetail d;
        d.Sample = static_cast<std::int16_t>(level.Samples.size());
        d.Volume = 200;
        d.Chance = 255;
        d.Flags = SamplesPerSlot << 2;
        level.SoundMap[std::size_t(s * SlotStep)] =
            static_cast<std::int16_t>(level.SoundDetails.size());
        level.SoundDetails.push_back(d);
        for (int k = 0; k < SamplesPerSlot; ++k) {
            const std::vector<std::uint8_t> wav =
                audio::ConvertWav(ToneWav(s * SamplesPerSlot + k), adpcm);
            TR4_Sample sample;
            sample.UncompressedSize = sample.CompressedSize = std::uint32_t(wav.size());
            sample.Data = Block(wav.data(), wav.size());
            level.Samples.push_back(std::move(sample));
        }
    }
    level.NumSoundDetails = std::uint32_t(level.SoundDetails.size());
    level.NumSamples = std::uint32_t(level.Samples.size());
    level.NumSampleIndices = level.NumSamples;
    level.SampleIndices = Block(level.NumSamples * 4);
    for (std::uint32_t i = 0; i < level.NumSamples; ++i)
        PutU32(level.SampleIndices.data() + 4 * i, i);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quenvar-select-" + std::to_string(::getpid()) + ".tr4"))
                                 .string();
    SaveLevel(level, path, 4);
    return path;
}

struct Window {
    Window() : path(WriteLevel()) {
        form.show();
        form.OpenFromCommandLine(path);
        form.ListBox2->setFocus();
        if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "window not exposed\n");
    }
    ~Window() { std::filesystem::remove(path); }
    std::string path;
    TForm1 form;
};

Window& TheWindow() {
    static Window window;
    return window;
}

// A click on the list's first line, as the user starts.
void ClickFirstSlot(TListBox* list) {
    list->scrollToItem(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
}

// Down arrow on the slot list, as a user steps through the slots with sound ("solo
// usados" on), back to the first with a click after the last.
void BM_SelectNextSlot(benchmark::State& state) {
    Window& w = TheWindow();
    TListBox* list = w.form.ListBox2;
    w.form.SoloUsados1->setChecked(true);
    for (auto _ : state) {
        if (list->ItemIndex() == (Slots - 1) * SlotStep || list->ItemIndex() < 0)
            ClickFirstSlot(list);
        else
            QTest::keyClick(list, Qt::Key_Down);
        if (w.form.ListBox3->count() != SamplesPerSlot) state.SkipWithError("no slot shown");
    }
    w.form.Waveforms.WaitPrepared();
    state.counters["samples_per_slot"] = SamplesPerSlot;
}

// What a selection would take if it decoded the slot's samples for their pictures itself.
void BM_DecodeSlotWaveforms(benchmark::State& state) {
    Window& w = TheWindow();
    const TR2_Nivel& level = w.form.Level;
    std::size_t first = 0;
    for (auto _ : state) {
        for (int k = 0; k < SamplesPerSlot; ++k) {
            const TR4_Sample& s = level.Samples[first + std::size_t(k)];
            benchmark::DoNotOptimize(audio::WaveformOfWav(
                {s.Data.data(), s.CompressedSize}, std::size_t(TWaveforms::PictureSize.width())));
        }
        first = (first + SamplesPerSlot) % level.Samples.size();
    }
}

// Showing a sample line's tooltip, picture included, once its peaks are known.
void BM_SampleToolTip(benchmark::State& state) {
    Window& w = TheWindow();
    ClickFirstSlot(w.form.ListBox2);
    w.form.Waveforms.WaitPrepared();
    QListWidgetItem* line = w.form.ListBox3->item(0);
    for (auto _ : state) benchmark::DoNotOptimize(line->toolTip());
}

BENCHMARK(BM_SelectNextSlot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeSlotWaveforms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleToolTip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
