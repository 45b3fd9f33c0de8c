// A change to a level's sound set (its maps, sound records, sample indexes and samples),
// kept so that it can be taken back and made again: the steps of the window's undo.
//
// A change keeps only what differs. It is found by comparing the sound set before and
// after whatever made it; each part of the set keeps the one run of its elements that
// changed (the records edited, the map entries moved, the samples removed or replaced),
// and a change holds at any time only the side that is not in the level: after the
// change the old run, after taking it back the new one. Samples are shared with the level
// (SharedBlock), so a TR4 step holds sample records, never sample bytes that the level
// also holds; for TR1, whose samples lie back to back in one block, a step holds the run
// of bytes that differ.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "trformato/trformato.h"

// The parts of a level that make its sound set, copied out of it. Samples are shared with
// the level, so a copy costs the maps, the records and the indexes only.
struct SoundSet {
    std::array<std::int16_t, SlotCountTR1> SoundMapTR1{};
    std::vector<std::int16_t> SoundMap;
    std::uint32_t NumSoundDetails = 0;
    std::vector<TR2_SoundDetail> SoundDetails;
    std::uint32_t NumSampleIndices = 0;
    Block SampleIndices;
    std::uint32_t NumRawSampleBytes = 0;
    SharedBlock RawSamples;
    std::uint32_t NumSamples = 0;
    std::vector<TR4_Sample> Samples;

    static SoundSet Of(const TR2_Nivel& level);
};

class SoundSetChange {
  public:
    SoundSetChange() = default;
    // What the level's sound set became since `before` was taken from it.
    SoundSetChange(const SoundSet& before, const TR2_Nivel& after);

    // True when the sound set is as it was.
    bool Empty() const;
    // Takes the change back; the level must hold the sound set as the change left it.
    // Raises std::logic_error, changing nothing, when the change is already taken back or
    // its runs do not fit the level.
    void Undo(TR2_Nivel& level);
    // Makes the change again, after Undo; the same refusals.
    void Redo(TR2_Nivel& level);

    // Bytes the change holds: the runs it keeps, sample records counted with their bytes
    // (which the level does not hold while they are kept here).
    std::size_t HeldBytes() const;

    // One run of a sequence that changed: the elements from At on, Count of them in the
    // level, and Other, what stood there before (or, once taken back, after).
    template <class T>
    struct Run {
        std::size_t At = 0;
        std::size_t Count = 0;
        std::vector<T> Other;
        bool Empty() const { return Count == 0 && Other.empty(); }
    };

  private:
    void Exchange(TR2_Nivel& level);

    Run<std::int16_t> mapTR1_;
    Run<std::int16_t> map_;
    Run<TR2_SoundDetail> details_;
    Run<std::uint8_t> indices_;
    Run<std::uint8_t> raw_;
    Run<TR4_Sample> samples_;
    // The counts of the other side.
    std::uint32_t numDetails_ = 0, numIndices_ = 0, numRaw_ = 0, numSamples_ = 0;
    bool sameCounts_ = true;
    bool made_ = true;  // the level holds the change
};
