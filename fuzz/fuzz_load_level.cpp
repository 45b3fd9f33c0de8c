// LoadLevel on arbitrary bytes: the first byte chooses whether the rest is read as it is
// or inside the "ZLIB" container. Any outcome but a crash, a hang or a leak is fine, and a
// refused file must leave the level exactly as it was.
#include <cstring>

#include "base/le.h"
#include "fuzz_common.h"
#include "platform/exceptions.h"
#include "trformato/trformato.h"
#include "zfiles/zfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    if (size == 0) return 0;
    bool wrap = data[0] & 1;
    ++data, --size;
    std::string path;
    if (wrap) {
        Block stream = ZCompressBuffer(data, static_cast<std::int32_t>(size));
        Block file(12 + stream.size());
        PutU32(file.data(), 0x42494C5A);
        PutU32(file.data() + 4, static_cast<std::uint32_t>(stream.size()));
        PutU32(file.data() + 8, static_cast<std::uint32_t>(size));
        std::memcpy(file.data() + 12, stream.data(), stream.size());
        path = fuzz::WriteScratch("level.bin", file.data(), file.size());
    } else {
        path = fuzz::WriteScratch("level.bin", data, size);
    }
    TR2_Nivel level;
    level.NumSamples = 7;  // a recognisable previous state
    const TR2_Nivel before = level;
    try {
        std::int32_t status = LoadLevel(level, path);
        if ((status != LoadDone || level.FormatKind == 0) && !(level == before)) std::abort();
    } catch (const Exception&) {
        if (!(level == before)) std::abort();
    }
    return 0;
}
