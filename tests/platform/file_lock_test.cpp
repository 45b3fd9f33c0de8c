// Holding a file for a command that reads, changes and writes it back: a second holder
// waits and is refused after its wait, follows the file that a save put in the place of
// the one it waited for, and goes on without a lock where none can be had.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <thread>

#include "fixtures/fixtures.h"
#include "platform/diskio.h"

namespace {

using namespace std::chrono_literals;

const fx::Bytes kOld = {'o', 'l', 'd'};
const fx::Bytes kNew = {'n', 'e', 'w'};

class FileLock : public ::testing::Test {
  protected:
    void TearDown() override { SetDiskFaultHook({}); }
    fx::TempDir dir;
};

TEST_F(FileLock, ASecondHolderWaitsAndIsRefusedAfterItsWait) {
    const std::string path = dir / "level.tr4";
    fx::WriteFile(path, kOld);
    {
        TFileLock first(path);
        ASSERT_TRUE(first.Held());
        const auto start = std::chrono::steady_clock::now();
        try {
            TFileLock second(path, 200ms);
            ADD_FAILURE() << "a held file was locked twice";
        } catch (const EFileLocked& e) {
            EXPECT_STREQ(e.what(),
                         "another program is saving this file (it stayed locked for 0.2 s)");
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
        // Through another name of the same file (a symbolic link) it is the same file.
        ::symlink("level.tr4", (dir / "link.tr4").c_str());
        EXPECT_THROW(TFileLock(dir / "link.tr4", 0ms), EFileLocked);
        // Moved to another holder, it is still held.
        TFileLock moved = std::move(first);
        EXPECT_FALSE(first.Held());
        EXPECT_THROW(TFileLock(path, 0ms), EFileLocked);
    }
    EXPECT_TRUE(TFileLock(path, 0ms).Held());
    EXPECT_EQ(fx::ReadFile(path), kOld);
}

// A holder that saves puts a new file in the place of the one it held. A command that
// waited for the old file then holds the new one, which a third command may have taken
// meanwhile: it waits for that one too, and never runs beside it.
TEST_F(FileLock, AWaitingHolderFollowsTheFileASavePutInItsPlace) {
    const std::string path = dir / "level.tr4";
    fx::WriteFile(path, kOld);
    std::optional<TFileLock> first(std::in_place, path);
    ASSERT_TRUE(first->Held());

    // Every try of the waiting thread is counted, so that the steps below follow its
    // progress rather than the clock.
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> tries{0};
    SetDiskFaultHook([&](DiskStage s) {
        if (s == DiskStage::Lock && std::this_thread::get_id() != main) ++tries;
        return 0;
    });
    std::atomic<bool> held{false};
    std::thread waiting([&] { held = TFileLock(path, 20s).Held(); });
    auto awaitTries = [&](int n) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (tries < n && !held && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    };
    awaitTries(1);
    ReplaceFileContents(path, {std::span<const std::uint8_t>(kNew)});
    TFileLock third(path, 0ms);  // the new file is free: nobody holds it yet
    ASSERT_TRUE(third.Held());
    first.reset();
    const int before = tries;
    awaitTries(before + 5);
    EXPECT_FALSE(held) << "locked the replaced file beside the holder of the new one";
    third = TFileLock(dir / "other", 0ms);  // lets the level go
    waiting.join();
    EXPECT_TRUE(held);
}

// Nothing to hold, or no way to: the command goes on, and its own read or write says what
// is wrong. A FIFO is never opened in a way that could wait for a writer.
TEST_F(FileLock, GoesOnWithoutALockWhereThereIsNoneToHave) {
    fx::WriteFile(dir / "level.tr4", kOld);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    fx::WriteFile(dir / "unreadable.tr4", kOld);
    ::chmod((dir / "unreadable.tr4").c_str(), 0200);
    EXPECT_FALSE(TFileLock(dir / "missing.tr4").Held());
    EXPECT_FALSE(TFileLock(dir / "fifo").Held());
    EXPECT_FALSE(TFileLock(dir.Path()).Held());
    EXPECT_TRUE(TFileLock(dir / "unreadable.tr4").Held());  // may be written: held

    // A file system that refuses locks (ENOLCK): held by nobody, so never waited for.
    int tries = 0;
    SetDiskFaultHook([&](DiskStage s) { return s == DiskStage::Lock ? (++tries, ENOLCK) : 0; });
    TFileLock a(dir / "level.tr4"), b(dir / "level.tr4");
    EXPECT_FALSE(a.Held());
    EXPECT_FALSE(b.Held());
    EXPECT_EQ(tries, 2);
}

}  // namespace
