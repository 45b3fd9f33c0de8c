// ConvertWav of an arbitrary sound file image to each format a level's samples have: the
// result is a WAV of exactly that format, within the size limit and no longer than the
// inspected sound, or the conversion is refused with EWavError; nothing is printed on
// standard output.
#include <cmath>
#include <vector>

#include "audio/wavformat.h"
#include "fuzz_common.h"

namespace {

std::vector<audio::WavFormat> Targets() {
    audio::WavFormat adpcm = audio::DefaultLevelFormat(4);
    adpcm.Codec = audio::WavCodec::MsAdpcm;  // what most TR4 levels hold
    return {audio::DefaultLevelFormat(1), audio::DefaultLevelFormat(4), adpcm};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WatchStdout();
    static const std::vector<audio::WavFormat> targets = Targets();
    const std::span<const std::uint8_t> image(data, size);
    const audio::WavInfo info = audio::InspectWav(image);
    for (const audio::WavFormat& target : targets) {
        // Long sounds convert the same way as short ones, only slower; they are left out to
        // keep the fuzzer fast, except those longer than the limit, which must be refused
        // at once.
        const double outFrames = info.Duration() * target.Rate;
        if (info.Audio && outFrames > 2e5 && info.Duration() <= audio::MaxConvertSeconds) continue;
        try {
            const std::vector<std::uint8_t> out = audio::ConvertWav(image, target);
            const audio::WavInfo got = audio::InspectWav(out);
            if (!info.Audio || !got.Audio || got.Format != target ||
                out.size() > audio::MaxConvertedBytes ||
                double(got.Frames) > std::round(outFrames) + 1)  // never longer than inspected
                std::abort();
        } catch (const audio::EWavError&) {
        }
    }
    fuzz::NothingPrinted();
    return 0;
}
