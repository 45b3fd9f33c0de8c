// quenvar-cli diff's work on a large community level (a 2048-slot map, 1639 slots with
// sound, an extension block, about 16 MB decompressed) against an edited copy: both levels
// read and their sound sets compared, against reading both levels alone. The copy is edited
// as a session would edit it: volumes of 200 slots, 20 samples replaced, 20 added (which
// renumbers every sample behind them), 10 removed and 10 slots given sound; so the
// comparison must find the moved samples unchanged.
//
// Each round times the two loads and then the loads with the comparison, so that a change
// of the machine's load weighs on both; the ratio of each round is kept and the medians of
// the rounds are printed. Goal: the diff at most 1.5 x the two loads.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "compare/leveldiff.h"
#include "real_levels.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

std::string gA, gB;
std::vector<double> gLoads, gDiffs, gCompare, gRatios;
std::size_t gSlotsFound = 0;

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

TR2_Nivel Load(const std::string& path) {
    TR2_Nivel l;
    if (LoadLevel(l, path) != LoadDone || l.FormatKind != 4) std::abort();
    return l;
}

// The edited copy, and how many slots it changed.
std::size_t Edit(TR2_Nivel& l) {
    synth::Rng rng(23);
    std::vector<int> touched;
    auto slotsWithSound = [&l](int from, int count, int samples) {
        std::vector<int> slots;
        for (int s = from; s < 2048 && int(slots.size()) < count; ++s) {
            const TR2_SoundDetail* d = SlotEntry(l, s);
            if (d && (samples == 0 || SampleCount(*d) == samples)) slots.push_back(s);
        }
        return slots;
    };
    for (int s : slotsWithSound(0, 200, 0)) {
        // Another volume whatever it was, so that every edited slot differs.
        std::uint8_t& volume = l.SoundDetails[std::size_t(l.SoundMap[std::size_t(s)])].Volume;
        volume = static_cast<std::uint8_t>(volume ^ 0x80);
        touched.push_back(s);
    }
    for (int s : slotsWithSound(400, 20, 0)) {
        ReplaceSample(l, real::NoiseWav(3000, rng), SlotEntry(l, s)->Sample);
        touched.push_back(s);
    }
    for (int s : slotsWithSound(600, 20, 1)) {
        AddWavToSlot(l, s, real::NoiseWav(2500, rng));
        touched.push_back(s);
    }
    for (int s : slotsWithSound(1000, 10, 2)) {
        RemoveSampleFromSlot(l, s, 1);
        touched.push_back(s);
    }
    for (int s = 4; s < 100; s += 10) {
        AddWavToSlot(l, s, real::NoiseWav(4000, rng));  // slots s % 5 == 4 are empty
        touched.push_back(s);
    }
    std::sort(touched.begin(), touched.end());
    return std::size_t(std::unique(touched.begin(), touched.end()) - touched.begin());
}

void Round(benchmark::State& state) {
    for (auto _ : state) {
        double t0 = NowMs();
        {
            TR2_Nivel a = Load(gA), b = Load(gB);
            benchmark::DoNotOptimize(b.NumSamples);
        }
        const double loads = NowMs() - t0;
        t0 = NowMs();
        double compare = 0;
        {
            TR2_Nivel a = Load(gA), b = Load(gB);
            const double c0 = NowMs();
            const LevelDifference d = DiffLevels(a, nullptr, b, nullptr);
            compare = NowMs() - c0;
            gSlotsFound = d.Slots.size();
            benchmark::DoNotOptimize(gSlotsFound);
        }
        const double diff = NowMs() - t0;
        state.SetIterationTime((loads + diff) / 1e3);
        state.counters["loads"] = loads;
        state.counters["diff"] = diff;
        state.counters["compare"] = compare;
        state.counters["ratio"] = diff / loads;
        gLoads.push_back(loads);
        gDiffs.push_back(diff);
        gCompare.push_back(compare);
        gRatios.push_back(diff / loads);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quenvar-diff-bench";
    std::filesystem::create_directories(dir);
    gA = (dir / "a.tr4").string();
    gB = (dir / "b.tr4").string();
    TR2_Nivel level = real::MakeWideMap(5);
    SaveLevel(level, gA, 4);
    level = Load(gA);
    const std::size_t edited = Edit(level);
    SaveLevel(level, gB, 4);
    std::printf("levels: %.1f and %.1f MB files, %u and %u samples; %zu slots edited\n",
                std::filesystem::file_size(gA) / 1e6, std::filesystem::file_size(gB) / 1e6,
                Load(gA).NumSamples, level.NumSamples, edited);

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("diff/2048-slot level", Round)
        ->Iterations(1)
        ->Repetitions(15)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ratio = Median(gRatios);
    std::printf(
        "\nMedians of %zu rounds, ms: two loads %.1f; loads and comparison %.1f (the "
        "comparison alone %.1f); ratio %.2f (median of the rounds' ratios). Slots found "
        "different: %zu of %zu edited.\nGoal: diff <= 1.5 x the two loads: %s\n",
        gRatios.size(), Median(gLoads), Median(gDiffs), Median(gCompare), ratio, gSlotsFound,
        edited, ratio <= 1.5 ? "met" : "NOT met");
    std::filesystem::remove_all(dir);
    return gSlotsFound == edited && ratio <= 1.5 ? 0 : 1;
}
