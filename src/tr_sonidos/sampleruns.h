// Samples that go into or out of a level while every sound record keeps naming the sounds
// it named. A record names its samples as one run, Sample .. Sample + count - 1, so a
// sample put in or taken out moves the index of every sample behind it, and the records
// whose runs lie behind move with them. Which records move is decided by the sample
// indexes they name, never by their place in the record array: levels do not keep their
// records in sample order, and several records may name the same samples.
//
// Adding a WAV file to a slot, removing a sample from a slot, copying a slot's sound and
// importing a folder all change samples through these few steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/block.h"
#include "trformato/trformato.h"

class SampleStore;

// Sample and record indexes are 16-bit in the records and the map.
inline constexpr std::size_t MaxLevelSamples = 32767;
inline constexpr std::uint32_t MaxLevelRecords = 32767;

// A sample to put into a level: its WAV image and, for a sample taken from a level, the
// decoded size that level records for it (SampleStore::UncompressedSize). Without one the
// store records the image's length, as for a WAV file.
struct NewSample {
    Block Image;
    std::optional<std::uint32_t> UncompressedSize;
};

// The sample i of the store as a NewSample: a copy of its image with its recorded size.
NewSample CopyOfSample(const SampleStore& store, std::size_t i);

// One past the last sample of the record's run.
std::int64_t RunEnd(const TR2_SoundDetail& d);
// Whether the record's run holds sample i.
bool RunHolds(const TR2_SoundDetail& d, std::size_t i);
// Whether a record other than record `except` holds sample i.
bool UsedByOtherRecord(const TR2_Nivel& level, std::size_t i, std::size_t except);

// The first record other than `owner` whose run a sample put in at `at` would split (its
// run starts before at and ends after it), or nothing.
std::optional<std::size_t> RunSplitAt(const TR2_Nivel& level, std::size_t at, std::size_t owner);
// Refuses (ESoundError) what InsertSamples would refuse for n samples put in at `at`: a
// place RunSplitAt finds a record for (naming it), and a level that would pass
// MaxLevelSamples or a record index that would.
void RequireInsertable(const TR2_Nivel& level, const SampleStore& store, std::size_t at,
                       std::size_t n, std::size_t owner);
// The first place at or behind `at` that splits no run of a record other than owner.
std::size_t PlaceBehindRuns(const TR2_Nivel& level, std::size_t at, std::size_t owner);

// Puts the samples in as samples at, at + 1, ...; every record other than owner whose run
// starts at or behind `at` names its samples that much higher. Refuses (ESoundError,
// nothing changed) a place that would split another record's run and a level that would
// pass MaxLevelSamples. owner may be any value that is no record (SoundDetails.size()).
void InsertSamples(TR2_Nivel& level, SampleStore& store, std::size_t at,
                   std::vector<NewSample> samples, std::size_t owner);
// Takes sample i out of the level; every record whose run starts behind it names its
// samples one lower. The caller makes sure that no other record still needs it.
void RemoveSample(TR2_Nivel& level, SampleStore& store, std::size_t i);

// What ReplaceRun did.
struct RunChange {
    std::size_t First = 0;    // where the record's new samples begin
    std::size_t Removed = 0;  // old samples taken out of the level
    std::size_t Kept = 0;     // old samples kept because other records use them
};
// Makes `samples` the run of record e, whose run must lie inside the store: its old
// samples that no other record uses are taken out, and the new ones go where its old run
// began, or just behind another record's run that this place would split. The record's
// Sample names them; its sample count is the caller's to set.
RunChange ReplaceRun(TR2_Nivel& level, SampleStore& store, std::size_t e,
                     std::vector<NewSample> samples);

// The slots other than `slot` whose map value is record e, in rising order.
std::vector<std::int32_t> OtherSlotsOfRecord(const TR2_Nivel& level, std::size_t e,
                                             std::int32_t slot);
// Appends a record and points the slot at it; returns its index. Refuses a level that
// already has MaxLevelRecords records (who names the level in the message; empty: "El
// nivel").
std::size_t AppendRecord(TR2_Nivel& level, std::int32_t slot, const TR2_SoundDetail& d,
                         const std::string& who = {});

// The sound set of a level (map, records, samples) without the rest, to change on the side
// and put in place when a whole operation has succeeded; PutSoundSet cannot fail.
TR2_Nivel SoundSetOf(const TR2_Nivel& level);
// Copies the fields of a level's sound set (map, records, sample indices and samples) from
// one holder to another: a level, or a snapshot of its sound set.
template <class To, class From>
void CopySoundSet(To& to, const From& from) {
    to.SoundMapTR1 = from.SoundMapTR1;
    to.SoundMap = from.SoundMap;
    to.NumSoundDetails = from.NumSoundDetails;
    to.SoundDetails = from.SoundDetails;
    to.NumSampleIndices = from.NumSampleIndices;
    to.SampleIndices = from.SampleIndices;
    to.NumRawSampleBytes = from.NumRawSampleBytes;
    to.RawSamples = from.RawSamples;
    to.NumSamples = from.NumSamples;
    to.Samples = from.Samples;
}
void PutSoundSet(TR2_Nivel& level, TR2_Nivel& set) noexcept;
