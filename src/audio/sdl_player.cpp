#include "audio/sdl_player.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/wavformat.h"
#include "platform/translate.h"

namespace {

constexpr int MaxChannels = 8;  // what an SDL2 device accepts

// SDL's reason when its audio subsystem did not start (kept, since SDL's error text
// belongs to the thread that met it and is overwritten by later calls).
std::string& StartError() {
    static std::string error;
    return error;
}

// Starts SDL's audio subsystem once per process; false when no audio driver could start.
bool AudioReady() {
    static const bool ready = [] {
        SDL_SetMainReady();
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            StartError() = SDL_GetError();
            return false;
        }
        std::atexit([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
        return true;
    }();
    return ready;
}

std::string AudioStartError() {
    return StartError();
}

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

Millis DurationOf(std::uint64_t frames, int rate) {
    return Millis(static_cast<Millis::rep>(frames * 1000 / static_cast<std::uint64_t>(rate) + 1));
}

// A decoded sound handed out block by block.
class DecodedSource final : public ISoundSource {
  public:
    explicit DecodedSource(const audio::DecodedSound& sound) : sound_(sound) {}
    int Rate() const override { return sound_.Rate; }
    int Channels() const override { return sound_.Channels; }
    std::size_t Pull(float* out, std::size_t frames) override {
        const auto channels = static_cast<std::size_t>(sound_.Channels);
        const std::size_t n = std::min(frames, sound_.Frames() - next_);
        std::copy_n(sound_.Samples.begin() + static_cast<std::ptrdiff_t>(next_ * channels),
                    n * channels, out);
        next_ += n;
        return n;
    }

  private:
    const audio::DecodedSound& sound_;
    std::size_t next_ = 0;
};

// Closes the device however playing ends; closing silences it at once.
struct OpenDevice {
    SDL_AudioDeviceID Id;
    ~OpenDevice() { SDL_CloseAudioDevice(Id); }
};

}  // namespace

bool SdlSoundPlayer::PlayWav(const std::uint8_t* data, std::size_t size) {
    last_ = Failure::Stopped;
    if (stopped_) return false;
    last_ = Failure::Undecodable;
    auto sound = audio::DecodeWav(data, size);
    if (!sound || sound->Channels > MaxChannels) return false;
    last_ = Failure::Stopped;
    if (stopped_) return false;  // stopped while decoding
    last_ = Failure::None;
    if (sound->Frames() == 0) return true;  // nothing to sound
    DecodedSource source(*sound);
    return Stream(source);
}

bool SdlSoundPlayer::PlaySource(ISoundSource& source) {
    last_ = Failure::Stopped;
    if (stopped_) return false;
    last_ = Failure::Undecodable;
    if (source.Rate() <= 0 || source.Channels() < 1 || source.Channels() > MaxChannels)
        return false;
    return Stream(source);
}

bool SdlSoundPlayer::Stream(ISoundSource& source) {
    last_ = Failure::NoDevice;
    sdlError_.clear();
    if (!AudioReady()) {
        sdlError_ = AudioStartError();
        return false;
    }

    SDL_AudioSpec want{};
    want.freq = source.Rate();
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(source.Channels());
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts rate, format and channels to the hardware's itself.
    const OpenDevice device{SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0)};
    if (device.Id == 0) {
        sdlError_ = SDL_GetError();
        return false;
    }
    last_ = Failure::None;

    // A few device buffers stay queued ahead of what sounds: enough to ride out a late
    // wake-up, few enough that a sound made while it plays starts at once.
    const auto channels = static_cast<std::size_t>(source.Channels());
    const std::size_t block = have.samples > 0 ? have.samples : want.samples;
    const std::size_t frameBytes = channels * sizeof(float);
    const std::size_t ahead = 4 * block * frameBytes;
    const double bytesPerMs = double(source.Rate()) * double(frameBytes) / 1000.0;
    const Millis buffer = DurationOf(have.samples, have.freq > 0 ? have.freq : want.freq);
    const Millis stall(2000);
    std::vector<float> chunk(block * channels);

    bool ended = false, started = false;
    Failure failure = Failure::None;
    // Bytes handed to the device, and how many of them it had taken when it last took any.
    std::uint64_t pushed = 0, taken = 0;
    Clock::time_point lastMove = Clock::now();
    for (;;) {
        if (stopped_) {
            failure = Failure::Stopped;
            break;
        }
        while (!ended && SDL_GetQueuedAudioSize(device.Id) < ahead) {
            const std::size_t n = source.Pull(chunk.data(), block);
            if (n > 0 && SDL_QueueAudio(device.Id, chunk.data(), Uint32(n * frameBytes)) != 0) {
                sdlError_ = SDL_GetError();
                last_ = Failure::NoDevice;
                return false;
            }
            pushed += n * frameBytes;
            ended = n < block;
        }
        if (!started) {
            SDL_PauseAudioDevice(device.Id, 0);
            started = true;
        }
        const Uint32 queued = SDL_GetQueuedAudioSize(device.Id);
        if (ended && queued == 0) break;  // everything has reached the device
        const Clock::time_point now = Clock::now();
        if (pushed - queued != taken) {
            taken = pushed - queued;
            lastMove = now;
        } else if (now - lastMove >= stall) {
            failure = Failure::Stalled;
            break;
        }
        if (SDL_GetAudioDeviceStatus(device.Id) != SDL_AUDIO_PLAYING) {
            failure = Failure::Stalled;
            break;
        }
        // Sleep until the queue is about half spent (less once the source has ended), in
        // short steps so that Stop() is heard at once.
        const double spare = ended ? double(queued) : double(queued) - double(ahead) / 2;
        auto step = static_cast<Millis::rep>(std::max(0.0, spare) / bytesPerMs);
        std::this_thread::sleep_for(Millis(std::clamp<Millis::rep>(step, 1, 10)));
    }
    // An empty queue is not yet silence: the device's last buffer is still sounding.
    if (failure == Failure::None) std::this_thread::sleep_for(buffer + Millis(10));
    last_ = failure;
    return failure == Failure::None;
}

std::string SdlSoundPlayer::WhyNotPlayed() const {
    switch (last_) {
        case Failure::None:
        case Failure::Stopped:
            return {};
        case Failure::Undecodable:
            return Tr("audio", "la muestra no es audio que se pueda decodificar");
        case Failure::Stalled:
            return Tr("audio", "el dispositivo de sonido dejó de responder");
        case Failure::NoDevice:
            break;
    }
    if (sdlError_.empty()) return Tr("audio", "no hay ningún dispositivo de sonido");
    return Format(Tr("audio", "no hay ningún dispositivo de sonido (%1)"), sdlError_);
}
