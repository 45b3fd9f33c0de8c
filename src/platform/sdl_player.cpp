#include "platform/sdl_player.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace audio {
namespace {

// libsndfile reads the image through these callbacks, straight from the caller's bytes.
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

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Game sounds last seconds; anything decoding to more than this is refused rather than
// allocated (64 Mi values, 256 MiB of floats).
constexpr std::size_t MaxDecodedValues = std::size_t{1} << 26;
constexpr int MaxChannels = 8;  // what an SDL2 device accepts

}  // namespace

std::optional<std::uint32_t> FactSampleCount(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint64_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = data + pos;
        std::uint64_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, "fact", 4) == 0) {
            if (length < 4 || pos + 12 > size) return std::nullopt;
            return Le32(chunk + 8);
        }
        pos += 8 + length + (length & 1);  // chunks are padded to an even length
    }
    return std::nullopt;
}

std::optional<DecodedSound> DecodeWav(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return std::nullopt;
    MemoryImage image{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open_virtual(&io, SFM_READ, &info, &image),
                                                     sf_close);
    if (!file || info.channels <= 0 || info.channels > MaxChannels || info.samplerate <= 0)
        return std::nullopt;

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

    // The ADPCM decoders return whole blocks; the last one is padded past the real end,
    // which the "fact" chunk records.
    int sub = info.format & SF_FORMAT_SUBMASK;
    if (sub == SF_FORMAT_MS_ADPCM || sub == SF_FORMAT_IMA_ADPCM) {
        auto fact = FactSampleCount(data, size);
        if (fact && *fact < sound.Frames()) sound.Samples.resize(std::size_t{*fact} * channels);
    }
    // Float images may hold values outside [-1, 1] or NaN; keep the device's input sane.
    for (float& v : sound.Samples) v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    return sound;
}

}  // namespace audio

namespace {

// Starts SDL's audio subsystem once per process; false when no audio driver could start.
bool AudioReady() {
    static const bool ready = [] {
        SDL_SetMainReady();
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        std::atexit([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
        return true;
    }();
    return ready;
}

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

Millis DurationOf(std::uint64_t frames, int rate) {
    return Millis(static_cast<Millis::rep>(frames * 1000 / static_cast<std::uint64_t>(rate) + 1));
}

}  // namespace

bool SdlSoundPlayer::PlayWav(const std::uint8_t* data, std::size_t size) {
    last_ = Failure::Stopped;
    if (stopped_) return false;
    last_ = Failure::Undecodable;
    auto sound = audio::DecodeWav(data, size);
    if (!sound) return false;
    last_ = Failure::Stopped;
    if (stopped_) return false;  // stopped while decoding
    last_ = Failure::None;
    if (sound->Frames() == 0) return true;  // nothing to sound
    last_ = Failure::NoDevice;
    if (!AudioReady()) return false;

    SDL_AudioSpec want{};
    want.freq = sound->Rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(sound->Channels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts rate, format and channels to the hardware's itself.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    last_ = Failure::None;

    const auto bytes = sound->Samples.size() * sizeof(float);
    if (SDL_QueueAudio(device, sound->Samples.data(), static_cast<Uint32>(bytes)) != 0) {
        SDL_CloseAudioDevice(device);
        last_ = Failure::NoDevice;
        return false;
    }
    // An empty queue is not yet silence: the device's last buffer is still sounding.
    const Millis buffer = DurationOf(have.samples, have.freq);
    const Millis length = DurationOf(sound->Frames(), sound->Rate);
    const Clock::time_point deadline = Clock::now() + length + 4 * buffer + Millis(2000);
    const double bytesPerMs = double(sound->Rate) * sound->Channels * sizeof(float) / 1000.0;

    SDL_PauseAudioDevice(device, 0);
    bool finished = true;
    Failure failure = Failure::Stalled;
    while (Uint32 queued = SDL_GetQueuedAudioSize(device)) {
        if (stopped_) {
            finished = false;
            failure = Failure::Stopped;
            break;
        }
        if (Clock::now() >= deadline || SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_PLAYING) {
            finished = false;
            break;
        }
        // Sleep about as long as the queue still lasts, in short steps.
        auto step = static_cast<Millis::rep>(queued / bytesPerMs);
        std::this_thread::sleep_for(Millis(std::clamp<Millis::rep>(step, 1, 20)));
    }
    if (finished) {
        auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        std::this_thread::sleep_for(std::min(buffer + Millis(10), std::max(left, Millis(0))));
    }
    SDL_CloseAudioDevice(device);  // silences the device at once
    if (!finished) last_ = failure;
    return finished;
}
