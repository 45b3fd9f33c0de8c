#include "tr_sonidos/wavformat.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace audio {
namespace {

// libsndfile reads an image through these callbacks, straight from the caller's bytes.
struct MemoryImage {
    const std::uint8_t* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t ImageLength(void* user) {
    return static_cast<MemoryImage*>(user)->size;
}

sf_count_t ImageSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryImage*>(user);
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    if (offset < -base) return -1;
    m->pos = base + offset;
    return m->pos;
}

sf_count_t ImageRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryImage*>(user);
    sf_count_t n = std::clamp<sf_count_t>(m->size - m->pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, m->data + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t ImageWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t ImageTell(void* user) {
    return static_cast<MemoryImage*>(user)->pos;
}

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// One chunk of a RIFF/WAVE image: where its contents start and the length its header
// claims, which may run past the end of the image.
struct Chunk {
    std::size_t Start;
    std::uint32_t Length;
};

// The first chunk with the given id, walking the chunks of a RIFF/WAVE image; nothing when
// the image is no RIFF/WAVE or a chunk before it claims more bytes than the image holds.
std::optional<Chunk> FindChunk(const std::uint8_t* data, std::size_t size, const char* id) {
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint64_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = data + pos;
        std::uint32_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, id, 4) == 0) return Chunk{std::size_t(pos + 8), length};
        pos += 8 + std::uint64_t{length} + (length & 1);  // chunks are padded to an even length
    }
    return std::nullopt;
}

bool IsAdpcm(int format) {
    int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_MS_ADPCM || sub == SF_FORMAT_IMA_ADPCM;
}

// The frames of an image that sound: libsndfile's count, except that the ADPCM decoders
// return whole blocks and the last one is padded past the real end, which the "fact"
// chunk records.
std::uint64_t SoundingFrames(std::uint64_t decoded, int format, const std::uint8_t* data,
                             std::size_t size) {
    if (IsAdpcm(format))
        if (auto fact = FactSampleCount(data, size)) return std::min<std::uint64_t>(decoded, *fact);
    return decoded;
}

}  // namespace

std::optional<std::uint32_t> FactSampleCount(const std::uint8_t* data, std::size_t size) {
    auto fact = FindChunk(data, size, "fact");
    if (!fact || fact->Length < 4 || fact->Start + 4 > size) return std::nullopt;
    return Le32(data + fact->Start);
}

std::optional<DecodedSound> DecodeWav(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return std::nullopt;
    MemoryImage image{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
    SF_INFO info{};
    SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &image), sf_close);
    if (!file || info.channels <= 0 || info.samplerate <= 0) return std::nullopt;

    DecodedSound sound;
    sound.Rate = info.samplerate;
    sound.Channels = info.channels;
    const auto channels = static_cast<std::size_t>(info.channels);
    constexpr sf_count_t ChunkFrames = 4096;
    std::vector<float> chunk(static_cast<std::size_t>(ChunkFrames) * channels);
    for (;;) {
        sf_count_t got = sf_readf_float(file.get(), chunk.data(), ChunkFrames);
        if (got <= 0) break;
        std::size_t values = static_cast<std::size_t>(got) * channels;
        if (sound.Samples.size() + values > MaxDecodedValues) return std::nullopt;
        sound.Samples.insert(sound.Samples.end(), chunk.begin(),
                             chunk.begin() + static_cast<std::ptrdiff_t>(values));
    }
    if (sound.Samples.empty() && sf_error(file.get()) != SF_ERR_NO_ERROR) return std::nullopt;

    const std::uint64_t frames = SoundingFrames(sound.Frames(), info.format, data, size);
    sound.Samples.resize(static_cast<std::size_t>(frames) * channels);
    // Float images may hold values outside [-1, 1] or NaN.
    for (float& v : sound.Samples) v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    return sound;
}

}  // namespace audio
