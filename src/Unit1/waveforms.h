// Waveform pictures of the level's samples for the window. The peaks come from the
// decoded frames (audio/waveform.h); a sample is decoded once and its peaks kept, found
// again by its contents, so that a replaced or restored sample gets its own picture. The
// peaks of the samples the user is about to look at are worked out on a thread of their
// own, so that moving from slot to slot never waits on decoding.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/waveform.h"

// The picture of a sound's peaks: a column per peak stretched over the width, the sound's
// range from its lowest to its highest value in WaveformColor about a middle line, on a
// white ground inside a thin frame. Silence is the middle line alone.
QImage DrawWaveform(const audio::Waveform& peaks, QSize size);
inline constexpr QRgb WaveformColor = 0xFF1F4E8C;

class TWaveforms {
  public:
    // The size of a picture, and the columns of peaks worked out for it.
    static constexpr QSize PictureSize{200, 50};

    TWaveforms() = default;
    ~TWaveforms();
    TWaveforms(const TWaveforms&) = delete;
    TWaveforms& operator=(const TWaveforms&) = delete;

    // The peaks of a sound file image; nothing when it cannot be decoded. Decodes on the
    // calling thread only when they have not been worked out before.
    std::optional<audio::Waveform> Peaks(std::span<const std::uint8_t> image);
    // Works out the peaks of these images on the background thread, those not known yet,
    // in order; what an earlier call asked for and was not started yet is dropped, since
    // the user has moved on. The images are copied.
    void Prepare(const std::vector<std::span<const std::uint8_t>>& images);
    // True when the peaks of the image are known (decoded, or found not decodable).
    bool Known(std::span<const std::uint8_t> image) const;
    // Waits until the background thread has nothing left to do.
    void WaitPrepared();

  private:
    using Key = std::uint64_t;
    static Key KeyOf(std::span<const std::uint8_t> image);
    void Store(Key key, std::optional<audio::Waveform> peaks);
    void Work();

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::unordered_map<Key, std::optional<audio::Waveform>> known_;
    std::deque<std::pair<Key, std::vector<std::uint8_t>>> pending_;
    bool busy_ = false, quit_ = false;
    std::thread worker_;
};
