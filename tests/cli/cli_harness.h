// Runs quenvar-cli as a program on level files built by the fixtures, for the tests of
// tests/cli: its output, the files it writes, its exit status and its messages on stderr.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "trformato/trformato.h"

extern char** environ;

namespace clitest {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The refusal of a TR2 or TR3 level whose MAIN.SFX is not beside it, as the program says
// it in English (MainSfxNotFound is its Spanish).
inline const std::string MainSfxNotFoundInEnglish =
    "The sounds of this level are in MAIN.SFX, which was not found beside it";

struct Result {
    int status = -1;
    std::string out, err;
    double seconds = 0;        // from start to end
    long peakKilobytes = 0;    // the program's peak resident memory
    long long readBytes = -1;  // bytes the program read from files and pipes ("rchar")
};

// What /proc says a process that has ended but is not yet reaped read ("rchar"); -1 where
// it cannot be told.
inline long long BytesRead(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
    if (f == nullptr) return -1;
    long long n = -1;
    char key[32];
    long long value = 0;
    while (std::fscanf(f, "%31s %lld", key, &value) == 2)
        if (std::string(key) == "rchar:") n = value;
    std::fclose(f);
    return n;
}

inline std::string Text(const fx::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Runs the program with the arguments and extra environment variables, stdout and stderr
// caught in files of dir (stderr opened from errPath, stdout from outPath instead, when
// given: a terminal or a device the caller chose).
inline Result RunProgram(const std::string& exe, const std::vector<std::string>& args,
                         const fx::TempDir& dir, const std::map<std::string, std::string>& env = {},
                         const std::string& errPath = "", const std::string& outPath = "") {
    // The program speaks English unless a test asks for another language (whatever the
    // language of the environment the tests run in).
    std::map<std::string, std::string> vars{{"LC_ALL", "C"}};
    for (const auto& [k, v] : env) vars[k] = v;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (!vars.count(v.substr(0, v.find('=')))) envText.push_back(v);
    }
    for (const auto& [k, v] : vars) envText.push_back(k + "=" + v);
    std::vector<char*> envp, argv{const_cast<char*>(exe.c_str())};
    for (auto& v : envText) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const std::string outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_NOCTTY, 0);
    if (errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    else  // a terminal the caller reads
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_NOCTTY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Result r;
    if (rc != 0) return r;
    int wstatus = 0;
    struct rusage usage {};
    siginfo_t ended{};
    waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);  // ended, not yet reaped
    r.readBytes = BytesRead(pid);
    wait4(pid, &wstatus, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKilobytes = usage.ru_maxrss;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (outPath.empty()) r.out = Text(fx::ReadFile(outFile));
    if (errPath.empty()) r.err = Text(fx::ReadFile(errFile));
    return r;
}

// The loudest value of what SDL's disk driver wrote (32-bit floats).
inline float Peak(const fx::Bytes& played) {
    std::vector<float> v(played.size() / 4);
    std::memcpy(v.data(), played.data(), v.size() * 4);
    float peak = 0;
    for (float x : v) peak = std::max(peak, std::abs(x));
    return peak;
}

inline std::string SampleFile(const std::string& folder, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/sample_%04d.wav", i);
    return folder + name;
}

// A level read for comparing with another: what a save recomputes (the lengths of the TR4
// chunks' compressed streams) is set aside.
inline TR2_Nivel LoadForCompare(const std::string& path) {
    TR2_Nivel l;
    EXPECT_EQ(LoadLevel(l, path), LoadDone) << path;
    EXPECT_NE(l.FormatKind, 0) << path;
    for (TR4_Chunk* c :
         {&l.Textiles32Chunk, &l.Textiles16Chunk, &l.MiscTextilesChunk, &l.GeometryChunk})
        c->CompressedSize = 0;
    return l;
}

// The level in the file is the one the fixture description lays out: the sound set field
// by field (for readable failures), then everything else.
inline void ExpectLevel(const std::string& path, const fx::Spec& expected, const fx::TempDir& dir) {
    const std::string built = dir / "expected.level";
    fx::WriteFile(built, fx::Build(expected).Bytes);
    const TR2_Nivel want = LoadForCompare(built), got = LoadForCompare(path);
    EXPECT_EQ(got.SoundMap, want.SoundMap);
    ASSERT_EQ(got.SoundDetails.size(), want.SoundDetails.size());
    for (std::size_t i = 0; i < want.SoundDetails.size(); ++i) {
        const TR2_SoundDetail &g = got.SoundDetails[i], &w = want.SoundDetails[i];
        EXPECT_EQ(g.Sample, w.Sample) << "record " << i;
        EXPECT_EQ(g.Flags, w.Flags) << "record " << i;
        EXPECT_TRUE(g == w) << "record " << i;
    }
    ASSERT_EQ(got.Samples.size(), want.Samples.size());
    for (std::size_t i = 0; i < want.Samples.size(); ++i)
        EXPECT_TRUE(got.Samples[i] == want.Samples[i]) << "sample " << i;
    EXPECT_TRUE(got == want);
}

class Cli : public ::testing::Test {
  protected:
    fx::TempDir dir;
    Result Run(const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}) {
        return RunProgram(QUENVAR_CLI, args, dir, env);
    }
    std::string Write(const std::string& name, const fx::Bytes& bytes) {
        std::string path = dir / name;
        fx::WriteFile(path, bytes);
        return path;
    }
    std::string Level(const fx::Spec& spec, const std::string& name = "level.tr4") {
        return Write(name, fx::Build(spec).Bytes);
    }
    static TR2_Nivel Load(const std::string& path) {
        TR2_Nivel l;
        EXPECT_EQ(LoadLevel(l, path), LoadDone);
        EXPECT_NE(l.FormatKind, 0) << path;
        return l;
    }
};

// The stored values of a record of dump --json, without what it says the game makes of them.
inline Json StoredDetail(const Json& record) {
    Json stored;
    for (const char* key : {"sample", "volume", "radius", "chance", "pitch", "flags"})
        if (record.contains(key)) stored[key] = record[key];
    return stored;
}

}  // namespace clitest
