// A save killed at any moment (SIGKILL: no handler runs, as in a crash or a power cut of
// the process) leaves the target as the old or the new file byte for byte, and the next
// save in that folder works and leaves nothing but the target: no temporary file stays.
//
// A child process saves the level while the parent kills it, either after a random time
// over the length of a whole save, or while the child stands at a stage of the disk write
// (the file created, written, flushed, under its temporary name), so that every stage is
// hit whatever the machine's speed and load.
//
// A TR2 level whose new sample is appended to MAIN.SFX is saved as two files, MAIN.SFX
// first: killed anywhere, and in particular between the two writes, the level is the old
// one with the old or the new MAIN.SFX (which only has an image more), or the new one with
// the new MAIN.SFX, and it loads and plays as before.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "fixtures/recorders.h"
#include "platform/diskio.h"
#include "platform/platform.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace {

using Clock = std::chrono::steady_clock;

// Levels shaped like real ones, with half a megabyte of samples so that writing them
// takes a while: TR1 with 8-bit WAV images in its one block (odd lengths among them) and
// two slots sharing a record; TR4 with its sample records.
fx::Spec LevelToKill(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.Textiles = kind == 4 ? 2 : 4;
    s.SoundMap.assign(kind == 1 ? 256 : 370, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[3] = 1;
    s.SoundMap[4] = 1;  // shares slot 3's record
    s.SoundMap[40] = 2;
    s.Details = {
        {0, 200, 10, 255, 0, 2 << 2}, {2, 128, 8, 100, 0, 3 << 2}, {5, 90, 0, 30, 0, 1 << 2}};
    for (int i = 0; i < 6; ++i) {
        const int frames = 60001 + 10000 * i;
        s.Samples.push_back(kind == 1 ? fx::Wav8(frames, 22050, std::uint8_t(i))
                                      : fx::Wav(frames / 2, 22050, std::uint8_t(i)));
    }
    return s;
}

void SleepFor(Clock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (ns <= 0) return;
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

struct Child {
    pid_t pid = -1;
    int stages = -1;  // read end of the pipe on which the child names each stage it reaches
};

// Forks a child that runs save and exits 0, or 3 when it raised. The child names each
// stage of the disk writes on the pipe; at the first stage stopHere says yes to, it stops,
// after naming it, until it is killed. named: the child writes as on a file system without
// unnamed files.
Child StartChild(std::function<void()> save, std::function<bool(DiskStage)> stopHere,
                 bool named = false) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        const int out = fds[1];
        SetDiskFaultHook([out, named, stopHere](DiskStage s) {
            const char c = static_cast<char>(s);
            if (::write(out, &c, 1) != 1) {
                // The parent stopped listening: it has what it needs.
            }
            if (stopHere(s))
                for (;;) ::pause();
            return named && s == DiskStage::Unnamed ? EOPNOTSUPP : 0;
        });
        try {
            save();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// A child that saves level to path; given a stage, it stops there.
Child StartSave(const TR2_Nivel& level, const std::string& path, int kind, bool named,
                std::optional<DiskStage> stopAt = std::nullopt) {
    return StartChild(
        [&level, path, kind] {
            TR2_Nivel copy = level;
            SaveLevel(copy, path, kind);
        },
        [stopAt](DiskStage s) { return stopAt == s; }, named);
}

// Waits until the child reports the stage (true) or ends without reaching it (false).
bool AwaitStage(int stages, DiskStage stage) {
    for (;;) {
        char c;
        const ssize_t n = ::read(stages, &c, 1);
        if (n == 1 && c == static_cast<char>(stage)) return true;
        if (n == 0 || (n < 0 && errno != EINTR)) return false;
    }
}

// Kills the child (if it still runs) and reaps it; true when it ended by itself with 0.
bool KillAndReap(const Child& child) {
    ::kill(child.pid, SIGKILL);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(child.stages);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the save failed in the child: exit status " << WEXITSTATUS(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Temporaries(const fx::TempDir& dir, const std::string& target) {
    std::vector<std::string> found;
    for (const std::string& e : dir.Entries())
        if (e != target) found.push_back(e);
    return found;
}

struct KillCase {
    const char* name;
    int kind;
    bool named;  // the temporary file has a name from the start (no unnamed files)
};

class KilledSave : public ::testing::TestWithParam<KillCase> {
  protected:
    void TearDown() override { SetDiskFaultHook({}); }
};

TEST_P(KilledSave, LeavesTheOldOrTheNewFileAndNothingElse) {
    const KillCase& c = GetParam();
    constexpr int kKills = 55;
    // In memory where the system has a memory-backed folder: the flushes to disk cost
    // tens of milliseconds each on a disk, and a process that is killed leaves what it
    // wrote in the file system's cache just the same.
    fx::TempDir dir(::access("/dev/shm", W_OK | X_OK) == 0
                        ? std::string("/dev/shm")
                        : std::filesystem::temp_directory_path().string());
    const std::string target = "level.phd";
    const std::string path = dir / target;

    const fx::Spec spec = LevelToKill(c.kind);
    fx::WriteFile(path, fx::Build(spec).Bytes);
    TR2_Nivel oldLevel;
    ASSERT_EQ(LoadLevel(oldLevel, path), LoadDone);
    TR2_Nivel newLevel = oldLevel;
    newLevel.SoundDetails.at(1).Volume ^= 0x5A;
    // The two files as this writer makes them (the parent saves the old one again after
    // every kill; the child saves the new one).
    SaveLevel(newLevel, dir / "new", c.kind);
    const fx::Bytes newBytes = fx::ReadFile(dir / "new");
    SaveLevel(oldLevel, path, c.kind);
    const fx::Bytes oldBytes = fx::ReadFile(path);
    std::filesystem::remove(dir / "new");
    ASSERT_NE(oldBytes, newBytes);

    // How long a whole save in a child takes here, fork included.
    std::vector<Clock::duration> runs;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        Child child = StartSave(newLevel, path, c.kind, c.named);
        while (AwaitStage(child.stages, DiskStage::Rename)) {
        }
        ASSERT_TRUE(KillAndReap(child));  // reaped after it ended by itself
        runs.push_back(Clock::now() - start);
        SaveLevel(oldLevel, path, c.kind);
    }
    std::sort(runs.begin(), runs.end());
    const auto whole = runs[1];

    // The stages at which the file being written exists: created (before the write),
    // written (before the flush), flushed (before the unnamed file is linked), and under
    // its temporary name (before the rename; an unnamed file has one only there).
    const std::vector<DiskStage> stops =
        c.named ? std::vector<DiskStage>{DiskStage::Write, DiskStage::Sync, DiskStage::Rename}
                : std::vector<DiskStage>{DiskStage::Write, DiskStage::Sync, DiskStage::Link,
                                         DiskStage::Rename};
    std::mt19937 rng(static_cast<unsigned>(c.kind * 1000 + c.named));
    int killedMidway = 0, leftBehind = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        Child child;
        if (k % 2 == 0) {
            // At a random time over the length of a whole save.
            child = StartSave(newLevel, path, c.kind, c.named);
            SleepFor(std::chrono::duration_cast<Clock::duration>(
                whole * std::uniform_real_distribution<double>(0, 1.2)(rng)));
        } else {
            // Stopped at a stage of the write, however busy the machine is.
            const DiskStage at = stops[std::size_t(k / 2) % stops.size()];
            child = StartSave(newLevel, path, c.kind, c.named, at);
            ASSERT_TRUE(AwaitStage(child.stages, at)) << "the save never reached stage " << int(at);
        }
        const bool finished = KillAndReap(child);

        const fx::Bytes now = fx::ReadFile(path);
        ASSERT_TRUE(now == oldBytes || now == newBytes)
            << "a mixed file of " << now.size() << " bytes";
        if (finished) {
            ASSERT_EQ(now, newBytes);
        }
        killedMidway += !finished;
        const std::vector<std::string> left = Temporaries(dir, target);
        leftBehind += !left.empty();
        // An unnamed temporary file has a name only between its linking and the rename
        // that follows at once; a stop there leaves the complete new file.
        for (const std::string& name : left) {
            if (!c.named) {
                ASSERT_EQ(fx::ReadFile(dir / name), newBytes) << name << " was left incomplete";
            }
        }

        // The next save works and leaves only the target.
        ASSERT_NO_THROW(SaveLevel(oldLevel, path, c.kind));
        ASSERT_EQ(fx::ReadFile(path), oldBytes);
        ASSERT_EQ(Temporaries(dir, target), std::vector<std::string>{});
    }
    std::printf(
        "%s: %d saves, %d killed before they ended, %d left a temporary file for the "
        "next save to remove; a whole save takes %.1f ms here\n",
        c.name, kKills, killedMidway, leftBehind,
        std::chrono::duration<double, std::milli>(whole).count());
}

INSTANTIATE_TEST_SUITE_P(Layouts, KilledSave,
                         ::testing::Values(KillCase{"TR1", 1, false}, KillCase{"TR4", 4, false},
                                           KillCase{"TR1NamedTemporary", 1, true},
                                           KillCase{"TR4NamedTemporary", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two levels of one game sharing MAIN.SFX, with 200 KB of images so that writing it takes
// a while; the level's sample list is out of order, as real ones are.
fx::Spec SfxLevelToKill() {
    fx::Spec s;
    s.Kind = 2;
    s.SoundMap.assign(370, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[9] = 1;
    s.Details = {{0, 0x34, 0x12, 0xFF, 0x7F, 2 << 2}, {2, 0, 0x40, 0, 0x20, 1 << 2}};
    s.SampleIndices = std::vector<std::uint32_t>{3, 0, 2};
    return s;
}

// What a level plays, slot by slot, read through its MAIN.SFX.
std::vector<fx::Bytes> Plays(const std::string& levelPath) {
    TR2_Nivel level;
    TMainSfx sfx;
    EXPECT_EQ(LoadLevelWithSfx(level, sfx, levelPath), LoadDone);
    EXPECT_TRUE(sfx.Loaded()) << sfx.Problem();
    fx::RecordingPlayer player;
    fx::RecordingBox box;  // slot 20 is empty before the save
    platform::SetSoundPlayer(&player);
    platform::SetMessageBox(&box);
    for (int slot : {0, 1, 9, 20}) PlaySlot(level, slot, &sfx);
    platform::SetSoundPlayer(nullptr);
    platform::SetMessageBox(nullptr);
    std::vector<fx::Bytes> played;
    for (const auto& p : player.Played) played.emplace_back(p.begin(), p.end());
    return played;
}

// A child that adds wav to slot 20 of the level and saves it with MAIN.SFX; with
// stopAtCreate, it stops at that creation of a temporary file (1: MAIN.SFX's, 2: the
// level's).
Child StartSfxSave(const std::string& levelPath, const fx::Bytes& wav, int stopAtCreate) {
    return StartChild(
        [levelPath, wav] {
            TR2_Nivel level;
            TMainSfx sfx;
            LoadLevelWithSfx(level, sfx, levelPath);
            AddWavToSlot(level, 20, Block(wav.data(), wav.size()), &sfx);
            SaveLevelWithSfx(level, sfx, levelPath);
        },
        [stopAtCreate, creates = 0](DiskStage s) mutable {
            return s == DiskStage::Create && ++creates == stopAtCreate;
        });
}

TEST(KilledSaveWithMainSfx, LeavesALevelThatLoadsAndPlaysAsBefore) {
    fx::TempDir dir(::access("/dev/shm", W_OK | X_OK) == 0
                        ? std::string("/dev/shm")
                        : std::filesystem::temp_directory_path().string());
    std::vector<fx::Bytes> images;
    for (int i = 0; i < 4; ++i) images.push_back(fx::Wav(25000, 22050, std::uint8_t(i)));
    const fx::Bytes oldSfx = fx::MainSfx(images);
    const fx::Bytes wav = fx::Wav(30000, 22050, 9);
    std::vector<fx::Bytes> more = images;
    more.push_back(wav);
    const fx::Bytes newSfx = fx::MainSfx(more);
    const std::string levelPath = dir / "level.tr2", sfxPath = dir / "MAIN.SFX";
    const fx::Bytes oldLevel = fx::Build(SfxLevelToKill()).Bytes;
    auto reset = [&] {
        fx::WriteFile(levelPath, oldLevel);
        fx::WriteFile(sfxPath, oldSfx);
    };
    reset();
    const std::vector<fx::Bytes> before = Plays(levelPath);
    ASSERT_EQ(before.size(), 4u);  // slots 0, 1 and 9; slot 20 is empty

    // The whole save, once, for the files it leaves and how long it takes.
    const auto start = Clock::now();
    Child whole = StartSfxSave(levelPath, wav, 0);
    while (AwaitStage(whole.stages, DiskStage::Rename)) {
    }
    ASSERT_TRUE(KillAndReap(whole));
    const auto took = Clock::now() - start;
    const fx::Bytes newLevel = fx::ReadFile(levelPath);
    ASSERT_EQ(fx::ReadFile(sfxPath), newSfx);
    ASSERT_NE(newLevel, oldLevel);
    std::vector<fx::Bytes> after = before;
    after.push_back(wav);
    ASSERT_EQ(Plays(levelPath), after);

    // Stopped between the two writes: MAIN.SFX has the new image, the level is the old one
    // and plays as before. A later add of the same WAV takes the image already there.
    reset();
    Child between = StartSfxSave(levelPath, wav, 2);
    ASSERT_TRUE(AwaitStage(between.stages, DiskStage::Create));
    ASSERT_TRUE(AwaitStage(between.stages, DiskStage::Create));
    EXPECT_FALSE(KillAndReap(between));
    EXPECT_EQ(fx::ReadFile(sfxPath), newSfx);
    EXPECT_EQ(fx::ReadFile(levelPath), oldLevel);
    EXPECT_EQ(Plays(levelPath), before);
    Child again = StartSfxSave(levelPath, wav, 0);
    while (AwaitStage(again.stages, DiskStage::Rename)) {
    }
    ASSERT_TRUE(KillAndReap(again));
    EXPECT_EQ(fx::ReadFile(sfxPath), newSfx);
    EXPECT_EQ(fx::ReadFile(levelPath), newLevel);

    // Killed at any moment: never the new level without its image.
    std::mt19937 rng(2);
    int betweenWrites = 0;
    for (int k = 0; k < 30; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        reset();
        Child child = k % 3 == 0 ? StartSfxSave(levelPath, wav, 1 + (k / 3) % 2)
                                 : StartSfxSave(levelPath, wav, 0);
        if (k % 3 == 0)
            for (int n = 0; n <= (k / 3) % 2; ++n)
                ASSERT_TRUE(AwaitStage(child.stages, DiskStage::Create));
        else
            SleepFor(std::chrono::duration_cast<Clock::duration>(
                took * std::uniform_real_distribution<double>(0, 1.2)(rng)));
        KillAndReap(child);
        const fx::Bytes sfx = fx::ReadFile(sfxPath), level = fx::ReadFile(levelPath);
        ASSERT_TRUE(sfx == oldSfx || sfx == newSfx) << "a mixed MAIN.SFX";
        ASSERT_TRUE(level == oldLevel || level == newLevel) << "a mixed level";
        ASSERT_FALSE(level == newLevel && sfx == oldSfx) << "the new level without its image";
        betweenWrites += level == oldLevel && sfx == newSfx;
        ASSERT_EQ(Plays(levelPath), level == oldLevel ? before : after);
    }
    EXPECT_GT(betweenWrites, 0);
}

}  // namespace
