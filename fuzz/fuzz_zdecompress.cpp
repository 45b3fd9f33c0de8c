// ZDecompressBuffer on arbitrary bytes, with a size guess taken from the first two bytes;
// a stream that decompresses must come back through ZCompressBuffer unchanged.
#include "base/le.h"
#include "zfiles/zfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::int32_t guess = GetU16(data);
    try {
        Block out = ZDecompressBuffer(data + 2, static_cast<std::int32_t>(size - 2), guess);
        Block again = ZCompressBuffer(out.data(), static_cast<std::int32_t>(out.size()));
        Block back = ZDecompressBuffer(again.data(), static_cast<std::int32_t>(again.size()), 0);
        if (!(back == out)) std::abort();
    } catch (const EDecompressionError&) {
    }
    return 0;
}
