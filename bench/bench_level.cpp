// Load and save of TR4 levels of three sizes, each against its zlib floor:
//   load floor: one read of the file plus inflating the four chunks into blocks of known size;
//   save floor: deflating the same four chunks at level 9, one after the other, on one core.
// Also the peak memory of a load and of a save against the level's decompressed size,
// measured in a child process each. Prints one table of medians and ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "synth/synth.h"
#include "trformato/trformato.h"
#include "zfiles/le.h"

namespace {

struct Case {
    const char* name;
    synth::Size size;
    int repetitions;
};

const Case kCases[] = {
    {"small", {4, 300000, 30, 8000}, 9},
    {"typical", {24, 3000000, 300, 8000}, 5},
    {"huge", {64, 12000000, 800, 8000}, 3},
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

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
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

void LoadFloor(benchmark::State& state, const Prepared& p) {
    for (auto _ : state) {
        auto file = ReadAll(p.file);
        std::vector<std::uint32_t> sizes;
        auto streams = Streams(file, sizes);
        for (int i = 0; i < 4; ++i) {
            std::vector<std::uint8_t> out(sizes[i]);
            uLongf n = sizes[i];
            if (uncompress(out.data(), &n, streams[i].first, streams[i].second) != Z_OK)
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
}

void Load(benchmark::State& state, const Prepared& p) {
    for (auto _ : state) {
        TR2_Nivel level;
        if (LoadLevel(level, p.file) != LoadDone || level.FormatKind != 4)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(level.NumSamples);
    }
}

void SaveFloor(benchmark::State& state, const Prepared& p) {
    for (auto _ : state) {
        for (const auto& c : p.chunkContents) {
            uLongf n = compressBound(c.size());
            std::vector<std::uint8_t> out(n);
            if (compress2(out.data(), &n, c.data(), c.size(), 9) != Z_OK)
                state.SkipWithError("deflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
}

void Save(benchmark::State& state, Prepared& p) {
    std::string out = p.file + ".saved";
    for (auto _ : state) SaveLevel(p.level, out, 4);
    std::filesystem::remove(out);
}

// Peak resident memory, in bytes, of running fn in a child process, counted from the
// child's resident size before prepare ran (so a save counts the level it holds).
template <class Prepare, class Fn>
double PeakBytes(Prepare prepare, Fn fn) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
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
        double peak = status("VmHWM:") - before;
        if (write(fds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double peak = -1;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return peak;
}

struct Row {
    double load = 0, loadFloor = 0, save = 0, saveFloor = 0, loadPeak = 0, savePeak = 0;
    std::size_t decompressed = 0, fileBytes = 0;
};
std::map<std::string, Row> gRows;

// Keeps the console output and collects the medians for the table.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.aggregate_name != "median") continue;
            std::string name = r.run_name.function_name;  // "<what>/<case>"
            auto slash = name.find('/');
            std::string what = name.substr(0, slash), which = name.substr(slash + 1);
            double ms = r.GetAdjustedRealTime();
            Row& row = gRows[which];
            if (what == "Load") row.load = ms;
            if (what == "LoadFloor") row.loadFloor = ms;
            if (what == "Save") row.save = ms;
            if (what == "SaveFloor") row.saveFloor = ms;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    gDir = std::filesystem::temp_directory_path() / ("quenvar-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(gDir);

    for (const auto& c : kCases) {
        Prepared& p = gPrepared[c.name];
        p.file = gDir + "/" + c.name + ".tr4";
        p.level = synth::MakeTR4(c.size, 7);
        SaveLevel(p.level, p.file, 4);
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
        row.loadPeak = PeakBytes([] { return 0; },
                                 [&](int) {
                                     TR2_Nivel level;
                                     LoadLevel(level, p.file);
                                 });
        row.savePeak = PeakBytes(
            [&] {
                auto level = std::make_unique<TR2_Nivel>();
                LoadLevel(*level, p.file);
                return level;
            },
            [&](std::unique_ptr<TR2_Nivel>& level) { SaveLevel(*level, p.file + ".peak", 4); });
        std::filesystem::remove(p.file + ".peak");

        auto reg = [&](const char* what, auto fn) {
            std::string name = std::string(what) + "/" + c.name;
            benchmark::RegisterBenchmark(name.c_str(), [fn, &p](benchmark::State& s) { fn(s, p); })
                ->Repetitions(c.repetitions)
                ->ReportAggregatesOnly(true)
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        };
        reg("LoadFloor", LoadFloor);
        reg("Load", Load);
        reg("SaveFloor", SaveFloor);
        reg("Save", [](benchmark::State& s, Prepared& p) { Save(s, p); });
    }

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(gDir);

    std::printf(
        "\nCores: %u. Times are medians in ms; peaks are resident bytes over the level's "
        "decompressed size.\n",
        std::thread::hardware_concurrency());
    std::printf("%-8s %9s %9s | %8s %8s %6s | %8s %8s %6s | %9s %9s\n", "size", "decomp MB",
                "file MB", "load", "floor", "ratio", "save", "floor", "ratio", "load peak",
                "save peak");
    for (const auto& c : kCases) {
        const Row& r = gRows[c.name];
        if (r.load == 0) continue;  // filtered out
        double mb = 1024.0 * 1024.0;
        std::printf("%-8s %9.1f %9.1f | %8.1f %8.1f %6.2f | %8.1f %8.1f %6.2f | %9.2f %9.2f\n",
                    c.name, r.decompressed / mb, r.fileBytes / mb, r.load, r.loadFloor,
                    r.load / r.loadFloor, r.save, r.saveFloor, r.save / r.saveFloor,
                    r.loadPeak / r.decompressed, r.savePeak / r.decompressed);
    }
    return 0;
}
