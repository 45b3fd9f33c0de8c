// Commands that change one level at once: each holds the level from its read to its
// write, so no change is lost; one held too long is refused with nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "platform/diskio.h"

namespace {

using namespace clitest;

// Starts the program with its stdout and stderr in files of dir named after tag.
pid_t Start(const std::vector<std::string>& args, const fx::TempDir& dir, const std::string& tag) {
    std::vector<char*> argv{const_cast<char*>(QUENVAR_CLI)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string out = dir / (tag + ".out"), err = dir / (tag + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, QUENVAR_CLI, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Levels whose save takes a while (texture pages to compress, samples to write), with
// slots 0 and 1 on records of their own.
fx::Spec Busy(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.Textiles = kind == 4 ? 2 : 8;
    s.SoundMap.assign(kind == 1 ? 256 : 370, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.Details = {{0, 200, 10, 255, 0, 1 << 2}, {1, 128, 8, 100, 0, 1 << 2}};
    for (int i = 0; i < 2; ++i)
        s.Samples.push_back(kind == 1 ? fx::Wav8(40000, 22050, std::uint8_t(i + 1))
                                      : fx::Wav(20000, 22050, std::uint8_t(i + 1)));
    return s;
}

// `set L 0 --volume 10` and `set L 1 --volume 20` started together, many times on TR4 and
// TR1 levels: the level ends with both changes, or one command was refused (exit 1, saying
// so) and the level holds the other's change alone. Never both "wrote" and one change lost.
TEST_F(Cli, TwoCommandsChangingOneLevelAtOnceLoseNoChange) {
    constexpr int kRounds = 40;
    for (int kind : {4, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const fx::Bytes original = fx::Build(Busy(kind)).Bytes;
        const std::string level = Write("level.bin", original);
        // The three possible results, made one command after the other.
        const std::vector<std::string> a = {"set", level, "0", "--volume", "10"},
                                       b = {"set", level, "1", "--volume", "20"};
        ASSERT_EQ(Run(a).status, 0);
        const fx::Bytes onlyA = fx::ReadFile(level);
        ASSERT_EQ(Run(b).status, 0);
        const fx::Bytes both = fx::ReadFile(level);
        fx::WriteFile(level, original);
        ASSERT_EQ(Run(b).status, 0);
        const fx::Bytes onlyB = fx::ReadFile(level);
        ASSERT_TRUE(onlyA != both && onlyB != both && onlyA != onlyB);

        int refused = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            fx::WriteFile(level, original);
            const pid_t first = Start(a, dir, "a"), second = Start(b, dir, "b");
            ASSERT_GT(first, 0);
            ASSERT_GT(second, 0);
            const int sa = Wait(first), sb = Wait(second);
            const fx::Bytes now = fx::ReadFile(level);
            if (sa == 0 && sb == 0) {
                ASSERT_TRUE(now == both) << "both wrote, and a change is missing";
                continue;
            }
            ++refused;
            ASSERT_TRUE((sa == 0 && sb == 1) || (sa == 1 && sb == 0)) << sa << " " << sb;
            ASSERT_TRUE(now == (sa == 0 ? onlyA : onlyB));
            const std::string err = Text(fx::ReadFile(dir / (sa == 1 ? "a.err" : "b.err")));
            ASSERT_NE(err.find(level + ": another program is saving this file"), std::string::npos)
                << err;
        }
        std::printf("kind %d: %d of %d rounds had one command refused\n", kind, refused, kRounds);
    }
}

// A command that finds the level held longer than it waits says so and writes nothing,
// whichever command it is; one that writes its result elsewhere (-o) is not held up by it.
TEST_F(Cli, ACommandRefusesALevelHeldTooLong) {
    fx::Spec twoSamples = Busy(4);  // slot 0 with two samples, so that one can be removed
    twoSamples.SoundMap[1] = -1;
    twoSamples.Details = {{0, 200, 10, 255, 0, 2 << 2}};
    const std::string level = Level(twoSamples);
    const std::string source = Write("source.tr4", fx::Build(Busy(4)).Bytes);
    const fx::Bytes before = fx::ReadFile(level);
    const std::vector<std::string> commands[] = {
        {"set", level, "0", "--volume", "10"},
        {"remove", level, "0", "1"},
        {"copy", source, "1", level, "--to", "5"},
    };
    const TFileLock held(level);
    ASSERT_TRUE(held.Held());
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        Result r = Run(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quenvar-cli: error: " + level +
                             ": another program is saving this file (it stayed locked for 5 s); "
                             "nothing was written\n");
        EXPECT_GE(r.seconds, 5.0);
        EXPECT_TRUE(fx::ReadFile(level) == before);

        std::vector<std::string> elsewhere = command;
        elsewhere.insert(elsewhere.end(), {"-o", dir / "copy.tr4"});
        r = Run(elsewhere);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fx::ReadFile(level) == before);
    }
}

}  // namespace
