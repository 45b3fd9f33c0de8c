// The real WAV player: decodes a WAV image held in memory with libsndfile and plays it
// through an SDL2 audio device, returning when the sound has finished. Used by the window
// program and quenvar-cli; tests install recording players instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// Plays WAV images and sound sources through SDL2. The audio subsystem is started on
// first use, alone and without SDL's signal handlers (so Ctrl+C still ends a console
// program). Each call opens a device at the sound's own rate and channel count, keeps a
// few device buffers queued ahead of what sounds (a source is pulled as it plays, so a
// sound that never ends plays until stopped), waits until the queue has drained and the
// device's last buffer has sounded, and closes the device. A device whose queue stops
// moving for two seconds counts as stalled, so it never hangs the caller. Undecodable
// data or no audio device: false, nothing played. Stop(), from another thread, closes the
// device within a few milliseconds.
class SdlSoundPlayer final : public ISoundPlayer {
  public:
    bool PlayWav(const std::uint8_t* data, std::size_t size) override;
    bool PlaySource(ISoundSource& source) override;
    void Stop() override { stopped_ = true; }
    void Resume() override { stopped_ = false; }

    // Why the last PlayWav returned false, for callers that report it.
    enum class Failure { None, Undecodable, NoDevice, Stalled, Stopped };
    Failure LastFailure() const { return last_; }
    // The same in words, with SDL's own reason when no device could be opened.
    std::string WhyNotPlayed() const override;

  private:
    // Opens a device for the source and plays it to its end (or until stopped).
    bool Stream(ISoundSource& source);

    Failure last_ = Failure::None;
    std::string sdlError_;  // SDL_GetError() of the last NoDevice failure
    std::atomic<bool> stopped_{false};
};
