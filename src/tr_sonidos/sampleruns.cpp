/*
 * Implements the run bookkeeping declared in sampleruns.h. It finds the records whose runs hold a
 * sample index or would be split at a place, and it checks an insertion before anything changes.
 * It also moves every other record's Sample as samples go in or out through a SampleStore.
 * ReplaceRun combines these steps: it removes the record's unshared samples from the top down,
 * finds a place that splits no run, and inserts there. SoundSetOf and PutSoundSet let an operation
 * work on a copy of the sound set and put it in place at the end.
 */
#include "tr_sonidos/sampleruns.h"

#include "platform/exceptions.h"
#include "platform/translate.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw ESoundError(message);
}

bool Splits(const TR2_SoundDetail& d, std::size_t at) {
    return SampleCount(d) > 0 && d.Sample < std::int64_t(at) && std::int64_t(at) < RunEnd(d);
}

}  // namespace

NewSample CopyOfSample(const SampleStore& store, std::size_t i) {
    return {Block(store.Read(i)), store.UncompressedSize(i)};
}

// Summed in 64 bits so that a 16-bit Sample near the top plus a count cannot wrap: 32767 + 3 gives
// 32770.
std::int64_t RunEnd(const TR2_SoundDetail& d) {
    return std::int64_t{d.Sample} + SampleCount(d);
}

// A record with no samples or with a negative Sample holds no index at all.
bool RunHolds(const TR2_SoundDetail& d, std::size_t i) {
    return SampleCount(d) > 0 && d.Sample >= 0 && std::int64_t(i) >= d.Sample &&
           std::int64_t(i) < RunEnd(d);
}

bool UsedByOtherRecord(const TR2_Nivel& level, std::size_t i, std::size_t except) {
    for (std::size_t j = 0; j < level.SoundDetails.size(); ++j)
        if (j != except && RunHolds(level.SoundDetails[j], i)) return true;
    return false;
}

std::optional<std::size_t> RunSplitAt(const TR2_Nivel& level, std::size_t at, std::size_t owner) {
    for (std::size_t j = 0; j < level.SoundDetails.size(); ++j)
        if (j != owner && Splits(level.SoundDetails[j], at)) return j;
    return std::nullopt;
}

void RequireInsertable(const TR2_Nivel& level, const SampleStore& store, std::size_t at,
                       std::size_t n, std::size_t owner) {
    const std::string tooMany =
        Format(Tr("tr_sonidos", "El nivel pasaría de %1 muestras"), MaxLevelSamples);
    if (store.Count() + n > MaxLevelSamples) Refuse(tooMany);
    // The message shows the split run by its first sample and its last one, RunEnd - 1.
    if (auto j = RunSplitAt(level, at, owner)) {
        const TR2_SoundDetail& d = level.SoundDetails[*j];
        Refuse(Format(Tr("tr_sonidos", "No se pueden poner muestras en el lugar %1: partiría las "
                                       "muestras de la entrada %2 (de la %3 a la %4)"),
                      at, *j, d.Sample, RunEnd(d) - 1));
    }
    // Each other record starting at or behind `at` will move up by n, and its new Sample must
    // still fit the 16-bit field: a run at 32760 with n = 10 would reach 32770 and is refused.
    for (std::size_t j = 0; j < level.SoundDetails.size(); ++j) {
        const TR2_SoundDetail& d = level.SoundDetails[j];
        if (j != owner && d.Sample >= std::int64_t(at) &&
            d.Sample + std::int64_t(n) > std::int64_t(MaxLevelSamples))
            Refuse(tooMany);
    }
}

// The loop ends because each step moves `at` to the end of a run that starts before it, so `at`
// only grows. For example, runs 3..6 and 6..9 take at = 4 to 7 and then to 10.
std::size_t PlaceBehindRuns(const TR2_Nivel& level, std::size_t at, std::size_t owner) {
    // A run that ends behind `at` may itself start inside another run: look again from
    // the new place until no run is split.
    while (auto j = RunSplitAt(level, at, owner))
        at = static_cast<std::size_t>(RunEnd(level.SoundDetails[*j]));
    return at;
}

void InsertSamples(TR2_Nivel& level, SampleStore& store, std::size_t at,
                   std::vector<NewSample> samples, std::size_t owner) {
    const std::size_t n = samples.size();
    // With no samples it returns before any check, so even a place inside a run is accepted.
    if (n == 0) return;
    // Every refusal of this function happens here, before the store or any record is touched.
    RequireInsertable(level, store, at, n, owner);
    for (std::size_t k = 0; k < n; ++k) {
        store.Insert(at + k, std::move(samples[k].Image));
        // Without a recorded size, the store keeps the size it sets for a new image.
        if (samples[k].UncompressedSize)
            store.SetUncompressedSize(at + k, *samples[k].UncompressedSize);
    }
    for (std::size_t j = 0; j < level.SoundDetails.size(); ++j) {
        TR2_SoundDetail& d = level.SoundDetails[j];
        // The owner is left out so that its caller can set its Sample. A negative Sample never
        // matches, since `at` is never negative.
        if (j != owner && d.Sample >= std::int64_t(at))
            d.Sample = static_cast<std::int16_t>(d.Sample + std::int64_t(n));
    }
}

void RemoveSample(TR2_Nivel& level, SampleStore& store, std::size_t i) {
    // A record starting exactly at i keeps its Sample, which now names what was sample i + 1.
    store.Remove(i);
    for (TR2_SoundDetail& d : level.SoundDetails)
        if (d.Sample > std::int64_t(i)) d.Sample = static_cast<std::int16_t>(d.Sample - 1);
}

RunChange ReplaceRun(TR2_Nivel& level, SampleStore& store, std::size_t e,
                     std::vector<NewSample> samples) {
    RunChange r;
    // `old` stays valid and its Sample stays `first` through the removals. RemoveSample only
    // lowers a Sample that lies above the removed index, and that index is never below `first`.
    const TR2_SoundDetail& old = level.SoundDetails[e];
    const std::size_t first = static_cast<std::size_t>(old.Sample);
    // From the last down, so that the indexes still to visit stay where they are.
    for (std::size_t i = first + static_cast<std::size_t>(SampleCount(old)); i-- > first;) {
        // Example: a run 10..12 where another record has a one-sample run at 11. Sample 12 is
        // removed, 11 is kept, and 10 is removed, so the other run drops to 10. The result is
        // Removed 2, Kept 1 and First 10.
        if (UsedByOtherRecord(level, i, e)) {
            r.Kept++;
        } else {
            RemoveSample(level, store, i);
            r.Removed++;
        }
    }
    // Removing samples behind `first` moved no run across it, so `first` is still the
    // place of the record's old run; a kept sample may leave it inside another run.
    r.First = PlaceBehindRuns(level, first, e);
    InsertSamples(level, store, r.First, std::move(samples), e);
    // Set after the insert, because InsertSamples leaves the owner's Sample as it was.
    level.SoundDetails[e].Sample = static_cast<std::int16_t>(r.First);
    return r;
}

std::vector<std::int32_t> OtherSlotsOfRecord(const TR2_Nivel& level, std::size_t e,
                                             std::int32_t slot) {
    std::vector<std::int32_t> slots;
    // Only slots below both SlotsInFile and the map's size are examined.
    const std::int32_t n = SlotsInFile(level);
    for (std::int32_t s = 0; s < n && std::size_t(s) < level.SoundMap.size(); ++s)
        if (s != slot && level.SoundMap[std::size_t(s)] == std::int64_t(e)) slots.push_back(s);
    return slots;
}

std::size_t AppendRecord(TR2_Nivel& level, std::int32_t slot, const TR2_SoundDetail& d,
                         const std::string& who) {
    // A record array whose size differs from NumSoundDetails is refused with the same message,
    // before anything changes.
    if (level.NumSoundDetails >= MaxLevelRecords ||
        level.SoundDetails.size() != level.NumSoundDetails)
        Refuse(Format(Tr("tr_sonidos", "%1 ya tiene el máximo de entradas de sonido"),
                      who.empty() ? Tr("tr_sonidos", "El nivel") : who));
    // The new record's index is the array's size before the push.
    const std::size_t e = level.SoundDetails.size();
    level.SoundDetails.push_back(d);
    SetSlotEntry(level, slot, static_cast<std::int16_t>(e));
    level.NumSoundDetails++;
    return e;
}

TR2_Nivel SoundSetOf(const TR2_Nivel& l) {
    TR2_Nivel s;
    // Only the format fields and the sound set are filled in; every other field keeps its default.
    s.FormatKind = l.FormatKind;
    s.VersionTag = l.VersionTag;
    CopySoundSet(s, l);
    return s;
}

// Scalars are copied and containers are moved out of s, so s is left with moved-from containers
// and is not a sound set to use again.
void PutSoundSet(TR2_Nivel& l, TR2_Nivel& s) noexcept {
    l.SoundMapTR1 = s.SoundMapTR1;
    l.SoundMap = std::move(s.SoundMap);
    l.NumSoundDetails = s.NumSoundDetails;
    l.SoundDetails = std::move(s.SoundDetails);
    l.NumSampleIndices = s.NumSampleIndices;
    l.SampleIndices = std::move(s.SampleIndices);
    l.NumRawSampleBytes = s.NumRawSampleBytes;
    l.RawSamples = std::move(s.RawSamples);
    l.NumSamples = s.NumSamples;
    l.Samples = std::move(s.Samples);
}
