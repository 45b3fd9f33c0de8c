// Shared by the fuzz targets: a silent message box, and a scratch file in memory-backed
// storage for the inputs that the code under test reads by name.
#pragma once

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

}  // namespace fuzz
