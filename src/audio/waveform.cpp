/*
 * Builds the peak picture of a sound: WaveformOfWav decodes an image with DecodeWav and passes the
 * frames to WaveformOf, which splits them into even shares and records each share's extremes
 * across all channels.
 */
#include "audio/waveform.h"

#include <algorithm>

namespace audio {

Waveform WaveformOf(const DecodedSound& sound, std::size_t columns) {
    Waveform w;
    w.Rate = sound.Rate;
    w.Frames = sound.Frames();
    const std::size_t frames = sound.Frames();
    if (frames == 0) return w;
    // With at most one column per frame, every share holds a frame, so minmax_element never sees
    // an empty range; 3 frames asked for 10 columns give 3 columns.
    columns = std::clamp<std::size_t>(columns, 1, frames);
    const auto channels = static_cast<std::size_t>(sound.Channels);
    w.Columns.reserve(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        // Formed in 64 bits: frames x columns stays far below 2^64 for any sound decoded.
        const auto first = static_cast<std::size_t>(std::uint64_t{c} * frames / columns);
        // For 10 frames in 4 columns, the shares are [0,2), [2,5), [5,7) and [7,10).
        const auto end = static_cast<std::size_t>(std::uint64_t{c + 1} * frames / columns);
        const auto from = sound.Samples.begin() + static_cast<std::ptrdiff_t>(first * channels);
        const auto to = sound.Samples.begin() + static_cast<std::ptrdiff_t>(end * channels);
        const auto [low, high] = std::minmax_element(from, to);
        w.Columns.push_back({*low, *high});
    }
    return w;
}

std::optional<Waveform> WaveformOfWav(std::span<const std::uint8_t> image, std::size_t columns) {
    const std::optional<DecodedSound> sound = DecodeWav(image.data(), image.size());
    if (!sound) return std::nullopt;
    return WaveformOf(*sound, columns);
}

}  // namespace audio
