// LoadSoundNames on an arbitrary names file: never a name past the highest index, never
// more than 100 characters, no CR or LF in a name.
#include <vector>

#include "fuzz_common.h"
#include "trformato/soundnames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WriteScratch(SoundNamesFile, data, size);
    std::vector<std::string> names(SoundNamesHighest + 1);
    LoadSoundNames(names, SoundNamesHighest, fuzz::ScratchDir() + "/quenvar");
    if (names.size() != SoundNamesHighest + 1) std::abort();
    for (const auto& n : names)
        if (n.size() > 100 || n.find_first_of("\r\n") != std::string::npos) std::abort();
    return 0;
}
