#include "audio/sdl_player.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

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
    last_ = Failure::NoDevice;
    sdlError_.clear();
    if (!AudioReady()) {
        sdlError_ = AudioStartError();
        return false;
    }

    SDL_AudioSpec want{};
    want.freq = sound->Rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(sound->Channels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts rate, format and channels to the hardware's itself.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        sdlError_ = SDL_GetError();
        return false;
    }
    last_ = Failure::None;

    const auto bytes = sound->Samples.size() * sizeof(float);
    if (SDL_QueueAudio(device, sound->Samples.data(), static_cast<Uint32>(bytes)) != 0) {
        sdlError_ = SDL_GetError();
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
