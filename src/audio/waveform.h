// A small picture of a sound's loudness over time, made from its decoded frames so that an
// ADPCM or 8-bit sample looks as it sounds: for each column, the lowest and the highest
// value the sound reaches within that column's share of the frames, over every channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/wavformat.h"

namespace audio {

struct WavePeak {
    float Low = 0.0f;  // in [-1, 1], Low <= High
    float High = 0.0f;
    bool operator==(const WavePeak&) const = default;
};

struct Waveform {
    // One peak per column, in time order; column c covers frames [c * F / C, (c + 1) * F / C)
    // of the F frames. Fewer frames than columns asked for give one column per frame; a
    // sound without frames gives none.
    std::vector<WavePeak> Columns;
    std::uint64_t Frames = 0;
    int Rate = 0;
};

// The peaks of a decoded sound in `columns` columns (0 is taken as 1).
Waveform WaveformOf(const DecodedSound& sound, std::size_t columns);

// Decodes a sound file image (DecodeWav) and returns its peaks; nothing when it cannot be
// decoded, for which InspectWav gives the reason.
std::optional<Waveform> WaveformOfWav(std::span<const std::uint8_t> image, std::size_t columns);

}  // namespace audio
