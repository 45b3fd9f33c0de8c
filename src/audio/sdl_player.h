// The real WAV player: decodes a WAV image held in memory with libsndfile and plays it
// through an SDL2 audio device, returning when the sound has finished. Used by the window
// program and quenvar-cli; tests install recording players instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// Plays WAV images through SDL2. The audio subsystem is started on first use, alone and
// without SDL's signal handlers (so Ctrl+C still ends a console program). Each call opens
// a device at the sound's own rate and channel count, queues the whole sound, waits until
// the queue has drained and the device's last buffer has sounded, and closes the device.
// The wait is bounded by the sound's length plus a margin, so a stalled device never
// hangs the caller. Undecodable data or no audio device: false, nothing played. Stop(),
// from another thread, closes the device within a few milliseconds.
class SdlSoundPlayer final : public ISoundPlayer {
  public:
    bool PlayWav(const std::uint8_t* data, std::size_t size) override;
    void Stop() override { stopped_ = true; }
    void Resume() override { stopped_ = false; }

    // Why the last PlayWav returned false, for callers that report it.
    enum class Failure { None, Undecodable, NoDevice, Stalled, Stopped };
    Failure LastFailure() const { return last_; }

  private:
    Failure last_ = Failure::None;
    std::atomic<bool> stopped_{false};
};
