// InspectWav, DecideWav and DecodeWav on an arbitrary sound file image: what is called
// audio has a rate and channels, decodes to no more frames than inspection counted, and
// nothing is printed on standard output.
#include "audio/wavformat.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WatchStdout();
    const std::span<const std::uint8_t> image(data, size);
    const audio::WavInfo info = audio::InspectWav(image);
    if (info.Audio) {
        if (info.Format.Rate <= 0 || info.Format.Channels <= 0) std::abort();
        const audio::WavDecision d = audio::DecideWav(image, audio::DefaultLevelFormat(4));
        if (d.Fit == audio::WavFit::NotAudio || d.File.Frames != info.Frames) std::abort();
        // Long sounds decode the same way, only slower; they are left out to keep the
        // fuzzer fast.
        if (info.Frames * std::uint64_t(info.Format.Channels) <= (std::uint64_t{1} << 18)) {
            if (auto sound = audio::DecodeWav(data, size)) {
                if (sound->Rate != info.Format.Rate || sound->Channels != info.Format.Channels ||
                    sound->Frames() > info.Frames)
                    std::abort();
                for (float v : sound->Samples)
                    if (!(v >= -1.0f && v <= 1.0f)) std::abort();
            }
        }
    } else {
        if (info.Reason.empty()) std::abort();
        if (audio::DecideWav(image, audio::DefaultLevelFormat(1)).Fit != audio::WavFit::NotAudio)
            std::abort();
    }
    fuzz::NothingPrinted();
    return 0;
}
