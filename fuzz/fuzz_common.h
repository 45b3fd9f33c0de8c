// Shared by the fuzz targets: a silent message box, a scratch folder in memory-backed
// storage for the inputs that the code under test reads by name (removed when the target
// ends), and a watch on standard output.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace fuzz {

class SilentBox final : public IMessageBox {
  public:
    int Show(const std::string&, const std::string&, unsigned) override { return IDOK; }
};

inline void Quiet() {
    static SilentBox box;
    platform::SetMessageBox(&box);
}

// Removes the folder once the process that made it is gone, however it ends. The watcher
// is a child that waits for the end of a pipe whose other end only this process holds, in a
// session of its own so that a signal to this process's group (Ctrl+C) spares it, and then
// runs rm. Between fork and exec the child makes only async-signal-safe calls: other threads
// (libFuzzer's memory watch) may be running.
inline void RemoveWhenGone(const std::string& dir) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    const pid_t watcher = ::fork();
    if (watcher < 0) std::abort();
    if (watcher == 0) {
        ::close(ends[1]);
        ::setsid();
        char c;
        while (::read(ends[0], &c, 1) != 0) {
            // Nothing is ever written: read returns 0 once the process is gone, or fails
            // when a signal interrupts it.
        }
        ::execl("/bin/rm", "rm", "-rf", "--", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[0]);  // the write end stays open for the life of the process
}

// A folder of this process for the inputs that the code under test reads by name, made at
// the first call in $QUENVAR_FUZZ_SCRATCH, /dev/shm or /tmp, named quenvar-fuzz-PID-XXXXXX.
// It is removed at exit; when libFuzzer ends the process otherwise (on a crash or a
// time-out it calls _Exit or dies of the signal; it may be killed), RemoveWhenGone's watcher
// removes it.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* given = std::getenv("QUENVAR_FUZZ_SCRATCH");
        const std::string base = given != nullptr && *given != 0   ? given
                                 : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                   : "/tmp";
        std::string d = base + "/quenvar-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(d.data()) == nullptr) std::abort();
        RemoveWhenGone(d);
        return d;
    }();
    static const bool removedAtExit = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   std::filesystem::remove_all(dir, ignored);
               }) == 0;
    }();
    (void)removedAtExit;
    return dir;
}

inline std::string WriteScratch(const std::string& name, const std::uint8_t* data,
                                std::size_t size) {
    std::string path = ScratchDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// Nothing the code under test or a library it calls prints may reach standard output (a
// command's --json output would be spoilt): standard output goes to a memory file, and
// NothingPrinted aborts once anything has arrived there. libFuzzer itself writes on
// standard error.
inline void WatchStdout() {
    static const bool watching = [] {
        int fd = ::memfd_create("quenvar-fuzz-stdout", MFD_CLOEXEC);
        if (fd < 0 || ::dup2(fd, 1) < 0) std::abort();
        ::close(fd);
        return true;
    }();
    (void)watching;
}

inline void NothingPrinted() {
    std::fflush(stdout);
    struct stat st;
    if (::fstat(1, &st) != 0 || st.st_size != 0) {
        std::fprintf(stderr, "the input made something print on standard output\n");
        std::abort();
    }
}

}  // namespace fuzz
