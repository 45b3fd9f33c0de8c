// Writes sound images into memory with libsndfile, for the tests of playback and formats.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace audiotest {

using Bytes = std::vector<std::uint8_t>;

struct Sink {
    Bytes bytes;
    sf_count_t pos = 0;
};

inline sf_count_t SinkLength(void* u) {
    return sf_count_t(static_cast<Sink*>(u)->bytes.size());
}
inline sf_count_t SinkSeek(sf_count_t off, int whence, void* u) {
    auto* s = static_cast<Sink*>(u);
    sf_count_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? SinkLength(u) : 0;
    s->pos = base + off;
    return s->pos;
}
inline sf_count_t SinkRead(void* p, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    sf_count_t avail = std::max<sf_count_t>(0, SinkLength(u) - s->pos);
    n = std::min(n, avail);
    if (n > 0) std::memcpy(p, s->bytes.data() + s->pos, std::size_t(n));
    s->pos += n;
    return n;
}
inline sf_count_t SinkWrite(const void* p, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    if (std::size_t(s->pos + n) > s->bytes.size()) s->bytes.resize(std::size_t(s->pos + n));
    std::memcpy(s->bytes.data() + s->pos, p, std::size_t(n));
    s->pos += n;
    return n;
}
inline sf_count_t SinkTell(void* u) {
    return static_cast<Sink*>(u)->pos;
}

// A tone of the given length, interleaved, as 16-bit values (every channel its own pitch).
inline std::vector<short> Tone(int frames, int channels, int rate = 22050) {
    std::vector<short> v(std::size_t(frames) * std::size_t(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[std::size_t(f * channels + c)] =
                short(12000 * std::sin(2 * 3.14159265 * (440.0 + 110 * c) * f / rate));
    return v;
}

// A sine of the given frequency and amplitude (full scale 1), the same in every channel,
// as interleaved 16-bit values.
inline std::vector<short> Sine(double hz, double amplitude, int frames, int channels, int rate) {
    std::vector<short> v(std::size_t(frames) * std::size_t(channels));
    for (int f = 0; f < frames; ++f) {
        auto value =
            short(std::lround(32767 * amplitude * std::sin(2 * 3.14159265358979 * hz * f / rate)));
        for (int c = 0; c < channels; ++c) v[std::size_t(f * channels + c)] = value;
    }
    return v;
}

// The image of a sound file of the given libsndfile format holding the 16-bit values.
inline Bytes Encode(int format, int rate, int channels, const std::vector<short>& values) {
    Sink sink;
    SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (f == nullptr) throw std::runtime_error(sf_strerror(nullptr));
    // Floating-point formats store the values scaled to [-1, 1].
    sf_command(f, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    sf_count_t frames = sf_count_t(values.size()) / channels;
    if (sf_writef_short(f, values.data(), frames) != frames)
        throw std::runtime_error("short write");
    sf_close(f);
    return sink.bytes;
}

// The number of frames libsndfile itself decodes from an image, with no trimming.
inline sf_count_t RawFrames(const Bytes& image) {
    Sink sink{image, 0};
    SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &sink);
    if (f == nullptr) throw std::runtime_error(sf_strerror(nullptr));
    std::vector<short> buf(4096 * std::size_t(info.channels));
    sf_count_t total = 0;
    while (sf_count_t got = sf_readf_short(f, buf.data(), 4096)) total += got;
    sf_close(f);
    return total;
}

}  // namespace audiotest
