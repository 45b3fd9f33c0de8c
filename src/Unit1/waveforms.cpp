/*
 * Draws waveform pictures and keeps the peaks behind them in a map keyed by a hash of the sound
 * file's bytes. Peaks looks the key up and, on a miss, decodes on the caller's thread. Prepare
 * queues copies of the images not yet known for a worker thread, started the first time there is
 * work, which takes them one at a time and decodes with the mutex released. WaitPrepared blocks
 * until the queue is empty and no decode is under way. A failed decode is stored as well, so it is
 * not tried again.
 */
#include "Unit1/waveforms.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Known peaks are kept up to this many samples (about 2 KB each); beyond it they are
// forgotten and worked out again when needed.
constexpr std::size_t KeptPeaks = 8192;

}  // namespace

QImage DrawWaveform(const audio::Waveform& peaks, QSize size) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    // The frame takes the outer pixel on each side. For 200x50 the inner area is 198x48 from
    // (1,1), with middle 24.5 and half 23.5, so a peak of 1 lands on row 1 and -1 on row 48.
    const int left = 1, top = 1, width = size.width() - 2, height = size.height() - 2;
    const double middle = top + (height - 1) / 2.0;
    const double half = (height - 1) / 2.0;
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    p.drawLine(left, int(std::lround(middle)), left + width - 1, int(std::lround(middle)));
    const std::size_t columns = peaks.Columns.size();
    if (columns == 0 || width <= 0) return picture;
    p.setPen(QColor::fromRgb(WaveformColor));
    for (int x = 0; x < width; ++x) {
        // The peaks under this pixel column: one, or several merged when there are more
        // peaks than pixels.
        const auto first =
            static_cast<std::size_t>(std::uint64_t(x) * columns / std::size_t(width));
        const auto end =
            std::max(first + 1,
                     static_cast<std::size_t>(std::uint64_t(x + 1) * columns / std::size_t(width)));
        float low = peaks.Columns[first].Low, high = peaks.Columns[first].High;
        for (std::size_t c = first + 1; c < end && c < columns; ++c) {
            low = std::min(low, peaks.Columns[c].Low);
            high = std::max(high, peaks.Columns[c].High);
        }
        // Silence draws nothing over the middle line.
        if (high == 0.0f && low == 0.0f) continue;
        const int y1 = int(std::lround(middle - double(high) * half));
        const int y2 = int(std::lround(middle - double(low) * half));
        p.drawLine(left + x, y1, left + x, y2);
    }
    return picture;
}

// Clearing the queue under the lock lets the worker leave at its next wait. A decode already
// running finishes and is stored before the join returns.
TWaveforms::~TWaveforms() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        pending_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

TWaveforms::Key TWaveforms::KeyOf(std::span<const std::uint8_t> image) {
    // FNV-1a over the bytes, then the length mixed in: equal contents, equal key.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : image) h = (h ^ b) * 0x100000001B3ull;
    return (h ^ image.size()) * 0x100000001B3ull;
}

void TWaveforms::Store(Key key, std::optional<audio::Waveform> peaks) {
    std::lock_guard lock(mutex_);
    // The whole map is dropped when full, rather than one entry, so it never holds more than
    // KeptPeaks entries.
    if (known_.size() >= KeptPeaks) known_.clear();
    known_.insert_or_assign(key, std::move(peaks));
}

std::optional<audio::Waveform> TWaveforms::Peaks(std::span<const std::uint8_t> image) {
    const Key key = KeyOf(image);
    {
        std::lock_guard lock(mutex_);
        if (auto it = known_.find(key); it != known_.end()) return it->second;
    }
    // Decoding runs outside the lock, so the worker goes on meanwhile; if both decode the same
    // image, the later store wins.
    std::optional<audio::Waveform> peaks =
        audio::WaveformOfWav(image, std::size_t(PictureSize.width()));
    Store(key, peaks);
    return peaks;
}

bool TWaveforms::Known(std::span<const std::uint8_t> image) const {
    const Key key = KeyOf(image);
    std::lock_guard lock(mutex_);
    return known_.count(key) != 0;
}

void TWaveforms::Prepare(const std::vector<std::span<const std::uint8_t>>& images) {
    std::vector<Key> keys;
    for (auto image : images) keys.push_back(KeyOf(image));
    {
        std::lock_guard lock(mutex_);
        // Keys are hashed before the lock is taken. An image listed twice is queued twice, and the
        // worker's known_ check skips the second.
        pending_.clear();
        for (std::size_t i = 0; i < images.size(); ++i)
            if (!known_.count(keys[i]))
                pending_.emplace_back(
                    keys[i], std::vector<std::uint8_t>(images[i].begin(), images[i].end()));
        if (pending_.empty()) return;
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    }
    wake_.notify_one();
}

void TWaveforms::WaitPrepared() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

void TWaveforms::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !pending_.empty(); });
        if (quit_) return;
        auto [key, bytes] = std::move(pending_.front());
        pending_.pop_front();
        if (!known_.count(key)) {  // the window may have needed it meanwhile
            busy_ = true;
            lock.unlock();
            std::optional<audio::Waveform> peaks =
                audio::WaveformOfWav(bytes, std::size_t(PictureSize.width()));
            lock.lock();
            busy_ = false;
            if (known_.size() >= KeptPeaks) known_.clear();
            known_.insert_or_assign(key, std::move(peaks));
        }
        // Sent whenever an item leaves the queue drained, decoded or skipped; with busy_ already
        // false, this releases WaitPrepared.
        if (pending_.empty()) idle_.notify_all();
    }
}
