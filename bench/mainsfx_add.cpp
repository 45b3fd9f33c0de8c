// Adding one WAV file to a TR2 level whose MAIN.SFX is 40 MB, as `quenvar-cli add` does it
// (read MAIN.SFX, append the image, write MAIN.SFX anew and then the level, each flushed to
// disk), against copying that MAIN.SFX once with cp in the same folder. Each round restores
// both files, then runs cp and the add in turn (their order alternating), so that a change
// of the machine's load weighs on both; the medians of the rounds are reported, with the
// bytes the add read (from /proc) against the size of MAIN.SFX. Since the add flushes what
// it writes to disk and cp does not, each round also times cp followed by `sync` of the
// copy, the same copy made as lasting as the add's.
//
// The folder is the system's temporary folder, or QUENVAR_BENCH_DIR.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kImages = 400;
constexpr int kImageFrames = 50000;  // 100 KB of 16-bit PCM each: 40 MB in all

std::string gDir;
fx::Bytes gSfx, gLevel;
std::vector<double> gCp, gCpSync, gAdd, gRead;

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the program to its end; its exit status, and in read the bytes it read.
int Run(const std::vector<std::string>& args, long long* read = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    siginfo_t ended{};
    waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);
    if (read != nullptr) {
        *read = -1;
        if (std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r")) {
            char key[32];
            long long value = 0;
            while (std::fscanf(f, "%31s %lld", key, &value) == 2)
                if (std::string(key) == "rchar:") *read = value;
            std::fclose(f);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A TR2 level naming 300 of MAIN.SFX's images out of order, over 60 slots.
fx::Bytes MakeLevel() {
    fx::Spec s;
    s.Kind = 2;
    s.SoundMap.assign(370, -1);
    std::vector<std::uint32_t> indices;
    for (int i = 0; i < 300; ++i) indices.push_back(std::uint32_t((i * 7) % kImages));
    for (int r = 0; r < 60; ++r) {
        s.SoundMap[std::size_t(r * 5)] = std::int16_t(r);
        s.Details.push_back({std::int16_t(r * 5), 0, 0x40, 0, 0x20, std::uint16_t(5 << 2)});
    }
    s.SampleIndices = indices;
    return fx::Build(s).Bytes;
}

void Restore() {
    fx::WriteFile(gDir + "/MAIN.SFX", gSfx);
    fx::WriteFile(gDir + "/level.tr2", gLevel);
    fs::remove(gDir + "/copy.sfx");
    ::sync();  // nothing of the restore left to flush while the round runs
}

void BM_AddToA40MBMainSfx(benchmark::State& state) {
    const std::string wav = gDir + "/new.wav";
    fx::WriteFile(wav, fx::Wav(20000, 22050, 250));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Restore();
        state.ResumeTiming();
        double cp = 0, cpSync = 0, add = 0;
        long long read = -1;
        auto timeCp = [&] {
            const double t0 = NowMs();
            if (Run({"/bin/cp", gDir + "/MAIN.SFX", gDir + "/copy.sfx"}) != 0)
                state.SkipWithError("cp failed");
            cp = NowMs() - t0;
            fs::remove(gDir + "/copy.sfx");
            const double t1 = NowMs();
            if (Run({"/bin/cp", gDir + "/MAIN.SFX", gDir + "/copy.sfx"}) != 0 ||
                Run({"/bin/sync", gDir + "/copy.sfx"}) != 0)
                state.SkipWithError("cp and sync failed");
            cpSync = NowMs() - t1;
        };
        auto timeAdd = [&] {
            const double t0 = NowMs();
            if (Run({QUENVAR_CLI_PATH, "add", gDir + "/level.tr2", "20", wav}, &read) != 0)
                state.SkipWithError("quenvar-cli add failed");
            add = NowMs() - t0;
        };
        if (round++ % 2 == 0) {
            timeCp();
            timeAdd();
        } else {
            timeAdd();
            timeCp();
        }
        if (fs::file_size(gDir + "/MAIN.SFX") <= gSfx.size())
            state.SkipWithError("MAIN.SFX did not grow");
        state.counters["cp_ms"] = cp;
        state.counters["add_ms"] = add;
        state.counters["cp_sync_ms"] = cpSync;
        state.counters["add_over_cp"] = add / cp;
        state.counters["add_over_cp_sync"] = add / cpSync;
        state.counters["read_over_sfx"] = double(read) / double(gSfx.size());
        gCp.push_back(cp);
        gCpSync.push_back(cpSync);
        gAdd.push_back(add);
        gRead.push_back(double(read) / double(gSfx.size()));
    }
}
BENCHMARK(BM_AddToA40MBMainSfx)
    ->Iterations(1)
    ->Repetitions(11)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("QUENVAR_BENCH_DIR");
    fx::TempDir temp(dir != nullptr ? dir : fs::temp_directory_path().string());
    gDir = temp.Path();
    std::vector<fx::Bytes> images;
    for (int i = 0; i < kImages; ++i)
        images.push_back(fx::Wav(kImageFrames, 22050, std::uint8_t(i)));
    gSfx = fx::MainSfx(images);
    gLevel = MakeLevel();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<double> ratios, syncRatios;
    for (std::size_t i = 0; i < gCp.size(); ++i) {
        ratios.push_back(gAdd[i] / gCp[i]);
        syncRatios.push_back(gAdd[i] / gCpSync[i]);
    }
    const double ratio = Median(ratios), syncRatio = Median(syncRatios), read = Median(gRead);
    std::printf(
        "\nMAIN.SFX of %.1f MB in %s: medians of %zu rounds: cp %.1f ms, cp+sync %.1f ms, add "
        "%.1f ms; add / cp %.2f (goal <= 2: %s); add / (cp+sync) %.2f; bytes the add read / "
        "MAIN.SFX %.2f (goal: read once, < 2: %s)\n",
        double(gSfx.size()) / 1e6, gDir.c_str(), gCp.size(), Median(gCp), Median(gCpSync),
        Median(gAdd), ratio, ratio <= 2 ? "yes" : "no", syncRatio, read,
        read >= 1 && read < 2 ? "yes" : "no");
    return 0;
}
