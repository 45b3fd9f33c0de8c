/*
 * Records a change to a level's sound set as one differing run per part, and swaps those runs with
 * the level to take the change back or make it again. The constructor compares a SoundSet copied
 * before the edit with the level after it. Compare and CompareBytes find each run, and the counts
 * of the before side are kept beside the runs. Exchange puts each run's Other into the level and
 * takes the level's run in return, so two calls bring both sides back. Undo and Redo alternate
 * calls to it, guarded by made_, and RequireFits checks the runs before anything is touched.
 */
#include "tr_sonidos/soundsetchange.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <stdexcept>

#include "tr_sonidos/sampleruns.h"

namespace {

template <class T>
using Run = SoundSetChange::Run<T>;

// The run where before and after differ: everything between their longest common
// beginning and their longest common end.
template <class T, class Eq>
Run<T> Compare(std::span<const T> before, std::span<const T> after, Eq same) {
    const std::size_t n = std::min(before.size(), after.size());
    std::size_t head = 0;
    while (head < n && same(before[head], after[head])) ++head;
    // The tail is bounded by n - head, so the common end never overlaps the common beginning.
    // Example: before {1,2} and after {1,2,2} give head 2 and tail 0, so the run is At 2, Count 1,
    // Other empty: an insertion.
    std::size_t tail = 0;
    while (tail < n - head &&
           same(before[before.size() - 1 - tail], after[after.size() - 1 - tail]))
        ++tail;
    Run<T> r;
    r.At = head;
    // Count is measured in after (the level) and Other holds before's elements: before {1,2,3} and
    // after {1,4,3} give At 1, Count 1, Other {2}.
    r.Count = after.size() - head - tail;
    r.Other.assign(before.begin() + std::ptrdiff_t(head), before.end() - std::ptrdiff_t(tail));
    return r;
}

// The same for bytes, compared a page at a time: a TR1 sample block is megabytes long.
Run<std::uint8_t> CompareBytes(std::span<const std::uint8_t> before,
                               std::span<const std::uint8_t> after) {
    constexpr std::size_t kPage = 4096;
    const std::size_t n = std::min(before.size(), after.size());
    // Whole pages are skipped with memcmp first, then the rest byte by byte. The bound n - head >=
    // kPage keeps each memcmp inside both blocks.
    std::size_t head = 0;
    while (n - head >= kPage && std::memcmp(&before[head], &after[head], kPage) == 0) head += kPage;
    while (head < n && before[head] == after[head]) ++head;
    std::size_t tail = 0;
    const auto endB = before.data() + before.size(), endA = after.data() + after.size();
    // The tail pages are bounded by what the head left, so the two ends never overlap, as in
    // Compare.
    while (n - head - tail >= kPage &&
           std::memcmp(endB - tail - kPage, endA - tail - kPage, kPage) == 0)
        tail += kPage;
    while (tail < n - head && endB[-1 - std::ptrdiff_t(tail)] == endA[-1 - std::ptrdiff_t(tail)])
        ++tail;
    Run<std::uint8_t> r;
    r.At = head;
    r.Count = after.size() - head - tail;
    r.Other.assign(before.begin() + std::ptrdiff_t(head), before.end() - std::ptrdiff_t(tail));
    return r;
}

template <class T>
bool Equal(const T& a, const T& b) {
    return a == b;
}

// A sample record is the same when its sizes are and its bytes are (the very same bytes,
// or equal ones).
bool SameSample(const TR4_Sample& a, const TR4_Sample& b) {
    return a.UncompressedSize == b.UncompressedSize && a.CompressedSize == b.CompressedSize &&
           a.Data == b.Data;
}

template <class T>
void RequireFits(const Run<T>& r, std::size_t size) {
    // Tested as Count > size - At, after checking At <= size, so At + Count cannot overflow.
    if (r.At > size || r.Count > size - r.At)
        throw std::logic_error("The sound set is not in the state the undo step expects");
}

// Puts r.Other in place of the run in v and keeps what was there.
template <class T>
void Exchange(std::vector<T>& v, Run<T>& r) {
    RequireFits(r, v.size());
    // Other's size is saved first: once exchanged, it is the length of the run the level holds.
    const std::size_t count = r.Other.size();
    const auto at = v.begin() + std::ptrdiff_t(r.At);
    const std::size_t common = std::min(r.Count, r.Other.size());
    std::swap_ranges(at, at + std::ptrdiff_t(common), r.Other.begin());
    // Example: a level run of Count 3 against an Other of 1 swaps one element, moves the other two
    // into Other and erases them from v, leaving Count 1 and an Other of 3.
    if (r.Count > common) {
        // The level's run is longer: its rest moves into Other.
        const auto from = at + std::ptrdiff_t(common), to = at + std::ptrdiff_t(r.Count);
        r.Other.insert(r.Other.end(), std::make_move_iterator(from), std::make_move_iterator(to));
        v.erase(from, to);
    } else if (r.Other.size() > common) {
        const auto from = r.Other.begin() + std::ptrdiff_t(common);
        v.insert(at + std::ptrdiff_t(common), std::make_move_iterator(from),
                 std::make_move_iterator(r.Other.end()));
        r.Other.erase(from, r.Other.end());
    }
    r.Count = count;
}

// The same for bytes; the block is made anew.
Block ExchangeBytes(std::span<const std::uint8_t> b, Run<std::uint8_t>& r) {
    RequireFits(r, b.size());
    // The new block is the prefix, then Other, then the suffix after the old run: b of 10 bytes
    // with At 2, Count 3 and an Other of 5 gives 12 bytes.
    Block out(b.size() - r.Count + r.Other.size());
    std::uint8_t* p = out.data();
    auto put = [&p](const std::uint8_t* src, std::size_t n) {
        if (n) std::memcpy(p, src, n);
        p += n;
    };
    put(b.data(), r.At);
    put(r.Other.data(), r.Other.size());
    put(b.data() + r.At + r.Count, b.size() - r.At - r.Count);
    const std::size_t count = r.Other.size();
    // Other then takes the bytes the level held, read from b, which is still intact because out is
    // a separate block.
    r.Other.assign(b.begin() + std::ptrdiff_t(r.At), b.begin() + std::ptrdiff_t(r.At + r.Count));
    r.Count = count;
    return out;
}

}  // namespace

SoundSet SoundSet::Of(const TR2_Nivel& l) {
    SoundSet s;
    CopySoundSet(s, l);
    return s;
}

SoundSetChange::SoundSetChange(const SoundSet& b, const TR2_Nivel& a)
    : mapTR1_(Compare<std::int16_t>(b.SoundMapTR1, a.SoundMapTR1, Equal<std::int16_t>)),
      map_(Compare<std::int16_t>(b.SoundMap, a.SoundMap, Equal<std::int16_t>)),
      details_(Compare<TR2_SoundDetail>(b.SoundDetails, a.SoundDetails, Equal<TR2_SoundDetail>)),
      indices_(CompareBytes(b.SampleIndices.span(), a.SampleIndices.span())),
      raw_(CompareBytes(b.RawSamples.span(), a.RawSamples.span())),
      samples_(Compare<TR4_Sample>(b.Samples, a.Samples, SameSample)),
      numDetails_(b.NumSoundDetails),
      numIndices_(b.NumSampleIndices),
      numRaw_(b.NumRawSampleBytes),
      numSamples_(b.NumSamples) {
    // The counts kept are those of the before side, so a change that moves no element but alters a
    // count is still not empty.
    sameCounts_ = numDetails_ == a.NumSoundDetails && numIndices_ == a.NumSampleIndices &&
                  numRaw_ == a.NumRawSampleBytes && numSamples_ == a.NumSamples;
}

bool SoundSetChange::Empty() const {
    return sameCounts_ && mapTR1_.Empty() && map_.Empty() && details_.Empty() && indices_.Empty() &&
           raw_.Empty() && samples_.Empty();
}

void SoundSetChange::Exchange(TR2_Nivel& l) {
    // Every run is checked against the level before anything changes.
    RequireFits(map_, l.SoundMap.size());
    RequireFits(details_, l.SoundDetails.size());
    RequireFits(indices_, l.SampleIndices.size());
    RequireFits(raw_, l.RawSamples.size());
    RequireFits(samples_, l.Samples.size());
    // The TR1 map is swapped in place, without resizing. For two maps of the same length, Compare
    // yields a run whose Count equals Other's size.
    std::swap_ranges(l.SoundMapTR1.begin() + std::ptrdiff_t(mapTR1_.At),
                     l.SoundMapTR1.begin() + std::ptrdiff_t(mapTR1_.At + mapTR1_.Count),
                     mapTR1_.Other.begin());
    ::Exchange(l.SoundMap, map_);
    ::Exchange(l.SoundDetails, details_);
    ::Exchange(l.Samples, samples_);
    // An empty byte run leaves the block as it is instead of copying it whole.
    if (!indices_.Empty()) l.SampleIndices = ExchangeBytes(l.SampleIndices.span(), indices_);
    if (!raw_.Empty()) l.RawSamples = ExchangeBytes(l.RawSamples.span(), raw_);
    // After these swaps the change holds the counts the level no longer has, so the next Exchange
    // restores them.
    std::swap(l.NumSoundDetails, numDetails_);
    std::swap(l.NumSampleIndices, numIndices_);
    std::swap(l.NumRawSampleBytes, numRaw_);
    std::swap(l.NumSamples, numSamples_);
}

void SoundSetChange::Undo(TR2_Nivel& level) {
    // made_ is set only after Exchange returns, so a refusal from RequireFits leaves the flag as
    // it was.
    if (!made_) throw std::logic_error("The change has already been taken back");
    Exchange(level);
    made_ = false;
}

void SoundSetChange::Redo(TR2_Nivel& level) {
    if (made_) throw std::logic_error("The change is already made");
    Exchange(level);
    made_ = true;
}

std::size_t SoundSetChange::HeldBytes() const {
    // Map entries are two-byte int16 values. Each run holds only the side that is not in the
    // level.
    std::size_t n = sizeof(*this) + (mapTR1_.Other.size() + map_.Other.size()) * 2 +
                    details_.Other.size() * sizeof(TR2_SoundDetail) + indices_.Other.size() +
                    raw_.Other.size();
    for (const TR4_Sample& s : samples_.Other) n += sizeof s + s.Data.size();
    return n;
}
