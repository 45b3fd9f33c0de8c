// Shared by the fuzz targets: a silent message box, a scratch file in memory-backed
// storage for the inputs that the code under test reads by name, and a watch on standard
// output.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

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

// A folder of this process under /dev/shm (or /tmp), made once.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string d = base + "/quenvar-fuzz-" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d;
    }();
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
