// Load and save of TR4 levels, each against its zlib floor:
//   load floor: one read of the file plus inflating the four chunks into blocks of known size;
//   save floor: deflating the same four chunks at level 9, one after the other, on one core.
// Three synthetic levels (small, typical, huge) and two shaped like real ones (a typical
// community level and a large level of the extended engine). Also a second save of the
// same, unchanged level; the peak memory of a load and of a save against the level's
// decompressed size, measured in a fresh process each; what each chunk costs to deflate
// and inflate on one core; and how long the programs take to start: the command-line
// program against the smallest C++ program linking zlib, and the window until its slot
// list is drawn. Prints one table of medians and ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "real_levels.h"
#include "synth/synth.h"
#include "trformato/trformato.h"
#include "base/le.h"

extern char** environ;

namespace {

struct Case {
    const char* name;
    TR2_Nivel (*make)();
    int repetitions;
};

TR2_Nivel Small() {
    return synth::MakeTR4({4, 300000, 30, 8000}, 7);
}
TR2_Nivel Typical() {
    return synth::MakeTR4({24, 3000000, 300, 8000}, 7);
}
TR2_Nivel Huge() {
    return synth::MakeTR4({64, 12000000, 800, 8000}, 7);
}
TR2_Nivel Community() {
    return real::Make(real::kCommunity, 7);
}
TR2_Nivel LargeExtended() {
    return real::Make(real::kLargeExtended, 7);
}

const Case kCases[] = {
    {"small", Small, 9},         {"typical", Typical, 5},         {"huge", Huge, 3},
    {"community", Community, 9}, {"large-ext", LargeExtended, 5},
};

struct Prepared {
    std::string file;
    std::size_t decompressed = 0;
    std::size_t fileBytes = 0;
    TR2_Nivel level;
    std::vector<std::vector<std::uint8_t>> chunkContents;  // the four chunks, decompressed
};

std::map<std::string, Prepared> gPrepared;
std::string gDir;

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <class T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

// The file's bytes by one read into a block of its size, as a floor can do it.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    int fd = open(path.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (fd >= 0 && got < bytes.size()) {
        ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    if (fd >= 0) close(fd);
    return bytes;
}

// The four compressed streams of a TR4 file, by walking its envelope.
std::vector<std::pair<const std::uint8_t*, std::uint32_t>> Streams(
    const std::vector<std::uint8_t>& f, std::vector<std::uint32_t>& sizes) {
    std::vector<std::pair<const std::uint8_t*, std::uint32_t>> out;
    std::size_t pos = 10;
    for (int i = 0; i < 4; ++i) {
        sizes.push_back(GetU32(&f[pos]));
        std::uint32_t c = GetU32(&f[pos + 4]);
        out.emplace_back(&f[pos + 8], c);
        pos += 8 + c;
    }
    return out;
}

// An uninitialised byte block: the floors pay for no zeroing that the code under test
// does not do either.
using Raw = std::unique_ptr<std::uint8_t[]>;

// Read the file and inflate its four chunks into blocks of their known sizes.
bool LoadFloorOnce(const Prepared& p) {
    auto file = ReadAll(p.file);
    std::vector<std::uint32_t> sizes;
    auto streams = Streams(file, sizes);
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        Raw out(new std::uint8_t[sizes[i]]);
        uLongf n = sizes[i];
        ok = ok && uncompress(out.get(), &n, streams[i].first, streams[i].second) == Z_OK;
        benchmark::DoNotOptimize(out.get());
    }
    return ok;
}

bool LoadOnce(const Prepared& p) {
    TR2_Nivel level;
    bool ok = LoadLevel(level, p.file) == LoadDone && level.FormatKind == 4;
    benchmark::DoNotOptimize(level.NumSamples);
    return ok;
}

// Deflate the four chunks at level 9, one after the other.
bool SaveFloorOnce(const Prepared& p) {
    bool ok = true;
    for (const auto& c : p.chunkContents) {
        uLongf n = compressBound(c.size());
        Raw out(new std::uint8_t[n]);
        ok = ok && compress2(out.get(), &n, c.data(), c.size(), 9) == Z_OK;
        benchmark::DoNotOptimize(out.get());
    }
    return ok;
}

// One round of every measurement of a level, floors and code under test taken in turn so
// that a change of the machine's load between them weighs on both: the ratios of one
// round are compared, and the medians of many rounds reported.
//   load, load floor; save of the level as loaded (nothing kept from an earlier save),
//   save floor; save again of the same level, unchanged, as the window does when an edit
//   to the sounds is saved a second time.
void Round(benchmark::State& state, Prepared& p) {
    const std::string out = p.file + ".saved", again = p.file + ".again";
    TR2_Nivel saved = p.level;
    SaveLevel(saved, again, 4);
    for (auto _ : state) {
        double total = 0;
        auto time = [&total](auto fn) {
            const double t0 = NowMs();
            fn();
            const double ms = NowMs() - t0;
            total += ms;
            return ms;
        };
        bool ok = true;
        const double loadFloor = time([&] { ok = LoadFloorOnce(p) && ok; });
        const double load = time([&] { ok = LoadOnce(p) && ok; });
        TR2_Nivel fresh = p.level;
        const double save = time([&] { SaveLevel(fresh, out, 4); });
        fresh = TR2_Nivel();
        const double saveFloor = time([&] { ok = SaveFloorOnce(p) && ok; });
        const double saveAgain = time([&] { SaveLevel(saved, again, 4); });
        if (!ok) state.SkipWithError("a load or a floor failed");
        state.SetIterationTime(total / 1e3);
        state.counters["load"] = load;
        state.counters["loadFloor"] = loadFloor;
        state.counters["loadRatio"] = load / loadFloor;
        state.counters["save"] = save;
        state.counters["saveFloor"] = saveFloor;
        state.counters["saveRatio"] = save / saveFloor;
        state.counters["again"] = saveAgain;
    }
    std::filesystem::remove(out);
    std::filesystem::remove(again);
}

// The resident memory a process gained while running fn, in bytes: its peak after fn
// less its resident size before prepare (so a save counts the level it holds).
template <class Prepare, class Fn>
double PeakBytes(Prepare prepare, Fn fn) {
    auto status = [](const char* key) {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) * 1024;
        return 0.0;
    };
    double before = status("VmRSS:");
    auto state = prepare();
    {
        std::ofstream("/proc/self/clear_refs") << "5";  // reset the peak to the current size
    }
    fn(state);
    return status("VmHWM:") - before;
}

// "--peak load FILE" and "--peak save FILE": measured in a process of their own, started
// afresh, so that no memory freed by earlier work hides what a load or a save takes.
int PeakMain(const std::string& what, const std::string& file) {
    double peak = -1;
    if (what == "load") {
        peak = PeakBytes([] { return 0; },
                         [&](int) {
                             TR2_Nivel level;
                             LoadLevel(level, file);
                         });
    } else if (what == "save") {
        peak = PeakBytes(
            [&] {
                auto level = std::make_unique<TR2_Nivel>();
                LoadLevel(*level, file);
                return level;
            },
            [&](std::unique_ptr<TR2_Nivel>& level) { SaveLevel(*level, file + ".peak", 4); });
        std::filesystem::remove(file + ".peak");
    }
    std::printf("%.0f\n", peak);
    return peak < 0 ? 1 : 0;
}

// What each chunk of a level costs on one core, in milliseconds: deflate at level 9 and
// inflate, medians of three.
struct ChunkCosts {
    double deflate[4] = {}, inflate[4] = {};
    std::size_t bytes[4] = {};
};

ChunkCosts MeasureChunks(const Prepared& p) {
    ChunkCosts c;
    for (int i = 0; i < 4; ++i) {
        const auto& in = p.chunkContents[static_cast<std::size_t>(i)];
        c.bytes[i] = in.size();
        std::vector<double> d, f;
        std::vector<std::uint8_t> stream, back(in.size());
        for (int r = 0; r < 3; ++r) {
            uLongf n = compressBound(in.size());
            stream.resize(n);
            double t0 = NowMs();
            compress2(stream.data(), &n, in.data(), in.size(), 9);
            d.push_back(NowMs() - t0);
            stream.resize(n);
            uLongf m = back.size();
            t0 = NowMs();
            uncompress(back.data(), &m, stream.data(), stream.size());
            f.push_back(NowMs() - t0);
        }
        c.deflate[i] = Median(d);
        c.inflate[i] = Median(f);
    }
    return c;
}

// One run of a program: the monotonic clock, in ms, just before it was started and once
// it had ended, and whether it ended with status 0.
struct ProgramRun {
    double start = 0, end = 0;
    bool exited = false;  // ended by exit rather than a signal
    int status = -1;      // its exit status
    bool ok = false;      // exited with status 0
};

// Runs a program to its end, its output thrown away or, with capture, read back.
// posix_spawn starts it without copying this large process.
ProgramRun Run(const std::vector<std::string>& args, std::string* capture = nullptr) {
    ProgramRun run;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (capture && pipe(fds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    run.start = NowMs();
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (capture) {
        close(fds[1]);
        char buf[256];
        ssize_t n;
        while (err == 0 && (n = read(fds[0], buf, sizeof buf)) > 0) capture->append(buf, n);
        close(fds[0]);
    }
    if (err != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.end = NowMs();
    run.exited = WIFEXITED(status);
    run.status = WEXITSTATUS(status);
    run.ok = run.exited && run.status == 0;
    return run;
}

// Median wall time of runs of a program, in ms; -1 when a run does not end with the
// expected exit status.
double StartMs(const std::vector<std::string>& args, int runs, int expectedStatus = 0) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        ProgramRun run = Run(args);
        if (!run.exited || run.status != expectedStatus) return -1;
        ms.push_back(run.end - run.start);
    }
    return Median(ms);
}

// Median time from starting the window with the level to its slot list drawn, in ms: the
// program prints the clock at that moment.
double WindowStartMs(const std::string& program, const std::string& level, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        std::string out;
        ProgramRun run = Run({program, level}, &out);
        if (!run.ok || out.empty()) return -1;
        ms.push_back(std::stod(out) / 1e6 - run.start);
    }
    return Median(ms);
}

struct Row {
    double load = 0, loadFloor = 0, loadRatio = 0, save = 0, saveFloor = 0, saveRatio = 0,
           saveAgain = 0, loadPeak = 0, savePeak = 0;
    std::size_t decompressed = 0, fileBytes = 0;
    ChunkCosts costs;
};
std::map<std::string, Row> gRows;

// Keeps the console output and collects the medians for the table.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.aggregate_name != "median") continue;
            std::string name = r.run_name.function_name;  // "Round/<case>"
            Row& row = gRows[name.substr(name.find('/') + 1)];
            auto get = [&r](const char* key) {
                auto it = r.counters.find(key);
                return it == r.counters.end() ? 0.0 : it->second.value;
            };
            row.load = get("load");
            row.loadFloor = get("loadFloor");
            row.loadRatio = get("loadRatio");
            row.save = get("save");
            row.saveFloor = get("saveFloor");
            row.saveRatio = get("saveRatio");
            row.saveAgain = get("again");
        }
    }
};

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}

}  // namespace

// Runs this program again to measure a peak; see PeakMain.
double MeasurePeak(const char* what, const std::string& file) {
    std::string out;
    if (!Run({"/proc/self/exe", "--peak", what, file}, &out).ok || out.empty()) return -1;
    return std::stod(out);
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--peak") return PeakMain(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    gDir = std::filesystem::temp_directory_path() / ("quenvar-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(gDir);

    for (const auto& c : kCases) {
        Prepared& p = gPrepared[c.name];
        p.file = gDir + "/" + c.name + ".tr4";
        p.level = c.make();
        SaveLevel(p.level, p.file, 4);
        p.level = TR2_Nivel();
        LoadLevel(p.level, p.file);  // the level as a user has it after opening the file
        p.decompressed = synth::DecompressedSize(p.level);
        p.fileBytes = std::filesystem::file_size(p.file);
        p.chunkContents = {
            {p.level.Textiles32Chunk.Data.begin(), p.level.Textiles32Chunk.Data.end()},
            {p.level.Textiles16.begin(), p.level.Textiles16.end()},
            {p.level.MiscTextilesChunk.Data.begin(), p.level.MiscTextilesChunk.Data.end()}};
        Block data = SerializeLevelData(p.level, 4);
        p.chunkContents.emplace_back(data.begin(), data.end());

        Row& row = gRows[c.name];
        row.decompressed = p.decompressed;
        row.fileBytes = p.fileBytes;
        row.costs = MeasureChunks(p);
        row.loadPeak = MeasurePeak("load", p.file);
        row.savePeak = MeasurePeak("save", p.file);

        std::string name = std::string("Round/") + c.name;
        benchmark::RegisterBenchmark(name.c_str(), [&p](benchmark::State& s) { Round(s, p); })
            ->Repetitions(c.repetitions)
            ->ReportAggregatesOnly(true)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(gDir);

    const double zlibStart = StartMs({ZLIB_START_PATH}, 21);
    const double cliStart = StartMs({QUENVAR_CLI_PATH, "--help"}, 21);
    // A verb that plays nothing, refused at its first step: start, parsing and the open.
    const std::string missing = gDir + "/missing.tr4";
    const double dumpStart = StartMs({QUENVAR_CLI_PATH, "dump", missing}, 21, 1);
#ifdef WINDOW_START_PATH
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const double windowStart = WindowStartMs(WINDOW_START_PATH, DEMO_LEVEL_PATH, 7);
#else
    const double windowStart = -1;
#endif

    const double mb = 1024.0 * 1024.0;
    std::printf("\nCores: %u. What each chunk costs on one core (ms; ns per byte):\n",
                std::thread::hardware_concurrency());
    std::printf("%-10s %-30s %-30s %-30s %-30s\n", "level", "32-bit pages", "16-bit pages",
                "misc pages", "level data");
    for (const auto& c : kCases) {
        const Row& r = gRows[c.name];
        std::printf("%-10s", c.name);
        for (int i = 0; i < 4; ++i) {
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.2f MB: %.1f+%.1f (%.0f+%.1f)",
                          r.costs.bytes[i] / mb, r.costs.deflate[i], r.costs.inflate[i],
                          r.costs.deflate[i] * 1e6 / r.costs.bytes[i],
                          r.costs.inflate[i] * 1e6 / r.costs.bytes[i]);
            std::printf(" %-30s", cell);
        }
        std::printf("\n");
    }

    std::printf(
        "\nMedians over the rounds, in ms; each ratio is the median of the ratios of the "
        "rounds. Peaks are\nresident bytes over the level's decompressed size.\n");
    std::printf("%-10s %7s %6s | %7s %7s %5s | %7s %7s %5s | %7s | %5s %5s\n", "level", "decomp",
                "file", "load", "floor", "ratio", "save", "floor", "ratio", "again", "loadp",
                "savep");
    bool loadMet = true, saveMet = true, peakMet = true;
    for (const auto& c : kCases) {
        const Row& r = gRows[c.name];
        if (r.load == 0) continue;  // filtered out
        const double loadRatio = r.loadRatio, saveRatio = r.saveRatio;
        const double loadPeak = r.loadPeak / r.decompressed, savePeak = r.savePeak / r.decompressed;
        loadMet = loadMet && loadRatio <= 1.2;
        saveMet = saveMet && saveRatio <= 0.65;
        peakMet = peakMet && loadPeak <= 2.5 && savePeak <= 2.5;
        std::printf(
            "%-10s %7.1f %6.1f | %7.1f %7.1f %5.2f | %7.1f %7.1f %5.2f | %7.1f | %5.2f %5.2f\n",
            c.name, r.decompressed / mb, r.fileBytes / mb, r.load, r.loadFloor, loadRatio, r.save,
            r.saveFloor, saveRatio, r.saveAgain, loadPeak, savePeak);
    }
    std::printf(
        "\nStart (medians of 21): smallest C++ program linking zlib %.1f ms, quenvar-cli "
        "--help %.1f ms: %+.1f ms, quenvar-cli dump of a missing file %.1f ms: %+.1f ms.\n",
        zlibStart, cliStart, cliStart - zlibStart, dumpStart, dumpStart - zlibStart);
    if (windowStart >= 0)
        std::printf(
            "Window, start to slot list drawn with the demo level (offscreen, median of 7): "
            "%.1f ms.\n",
            windowStart);
    std::printf(
        "\nGoals: load <= 1.2 x floor: %s; save <= 0.65 x floor: %s; peaks <= 2.5: %s; "
        "quenvar-cli start <= zlib program + 3 ms: %s.\n",
        Verdict(loadMet), Verdict(saveMet), Verdict(peakMet),
        Verdict(std::max(cliStart, dumpStart) - zlibStart <= 3.0));
    return 0;
}
