// WAV images seen from the inside, with libsndfile: decoding an image held in memory and
// the "fact" count of RIFF/WAVE images. Built as its own library, apart from the core, so
// that programs and commands that neither look inside samples nor play them load no
// audio library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace audio {

// A decoded sound: interleaved float frames in [-1, 1].
struct DecodedSound {
    int Rate = 0;
    int Channels = 0;
    std::vector<float> Samples;  // Frames() x Channels values
    std::size_t Frames() const {
        return Channels > 0 ? Samples.size() / static_cast<std::size_t>(Channels) : 0;
    }
};

// Game sounds last seconds; a sound that decodes to more values than this is refused
// rather than allocated (64 Mi values, 256 MiB of floats).
inline constexpr std::size_t MaxDecodedValues = std::size_t{1} << 26;

// Decodes any sound file image libsndfile reads (PCM, MS and IMA ADPCM, float, ...) to
// floats, NaN made 0 and values clipped to [-1, 1]. ADPCM images end at their "fact"
// count: the decoder pads the last block with frames that would sound as a click. Returns nothing
// for data it cannot decode or beyond MaxDecodedValues.
std::optional<DecodedSound> DecodeWav(const std::uint8_t* data, std::size_t size);

// The sample count stored in the "fact" chunk of a RIFF/WAVE image, if it has one.
std::optional<std::uint32_t> FactSampleCount(const std::uint8_t* data, std::size_t size);

}  // namespace audio
