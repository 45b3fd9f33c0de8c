// The fuzz targets' scratch folder is gone once the target's process is, whichever way it
// ends: at exit, by _Exit (as libFuzzer ends a crash or a time-out), by the signal of a
// crash, or killed.
#include "fuzz/fuzz_common.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

#include "fixtures/fixtures.h"

namespace {

namespace fs = std::filesystem;

enum class End { Exit, QuickExit, Abort, Kill };

struct Case {
    const char* Name;
    End How;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.Name;
}

class ScratchFolder : public ::testing::TestWithParam<Case> {};

// A child process makes the folder, writes a file into it, tells its path and ends as the
// case says. This process adopts the orphaned watcher and waits for it, so the folder is
// looked at after every process that could remove it has ended.
TEST_P(ScratchFolder, IsRemovedWhenTheProcessEnds) {
    fx::TempDir base;
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        ::setenv("QUENVAR_FUZZ_SCRATCH", base.Path().c_str(), 1);
        const std::uint8_t bytes[] = {1, 2, 3};
        const std::string file = fuzz::WriteScratch("input.bin", bytes, sizeof bytes);
        const std::string dir = fuzz::ScratchDir() + "\n";
        if (::write(ends[1], dir.data(), dir.size()) != static_cast<ssize_t>(dir.size()))
            ::_exit(3);
        ::close(ends[1]);
        switch (GetParam().How) {
            case End::Exit:
                std::exit(0);
            case End::QuickExit:
                ::_exit(1);
            case End::Abort:
                std::signal(SIGABRT, SIG_DFL);
                std::abort();
            case End::Kill:
                ::raise(SIGKILL);
        }
        ::_exit(4);
    }
    ::close(ends[1]);
    std::string dir;
    char c;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') dir += c;
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
    EXPECT_EQ(errno, ECHILD);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);

    ASSERT_EQ(dir.rfind(base.Path() + "/quenvar-fuzz-" + std::to_string(child) + "-", 0), 0u)
        << dir;
    EXPECT_FALSE(fs::exists(dir)) << dir;
    EXPECT_TRUE(base.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, ScratchFolder,
                         ::testing::Values(Case{"Exit", End::Exit},
                                           Case{"QuickExit", End::QuickExit},
                                           Case{"Abort", End::Abort}, Case{"Kill", End::Kill}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
