// The samples of a level, wherever its layout keeps them, behind one interface: TR4's
// sample records, TR1's block of WAV images with byte offsets, and for TR2 and TR3 the
// MAIN.SFX beside the level, to which new samples are appended (mainsfx.h). Sample i is what a
// sound record's Sample (plus its position in the record's run) names. Slot operations, the window
// and quenvar-cli go through this and never ask which layout they have.
//
// A store changes samples only. The sound records that name samples by index are the
// caller's to renumber (sampleruns.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/block.h"
#include "trformato/trformato.h"

class TMainSfx;

class SampleStore {
  public:
    virtual ~SampleStore() = default;

    // Empty when the samples can be read; otherwise why not, as the user is told (no
    // level, MAIN.SFX missing or damaged, TR1 offsets that make no sense, ...).
    virtual std::string WhyNotReadable() const = 0;
    bool Readable() const { return WhyNotReadable().empty(); }
    // Empty when samples can be inserted, replaced and removed; otherwise why not.
    virtual std::string WhyNotWritable() const = 0;
    bool Writable() const { return WhyNotWritable().empty(); }

    // Number of samples; 0 when they cannot be read.
    virtual std::size_t Count() const = 0;
    // The WAV image of sample i, byte for byte, valid until the level changes. Raises
    // ESoundError when i is not below Count() or the sample cannot be reached.
    virtual std::span<const std::uint8_t> Read(std::size_t i) const = 0;

    // Puts wav in as sample i (0 to Count()); samples from i on move up one.
    virtual void Insert(std::size_t i, Block wav) = 0;
    // Puts wav in place of sample i; every other sample keeps its number.
    virtual void Replace(std::size_t i, Block wav) = 0;
    // Takes sample i out; samples after it move down one.
    virtual void Remove(std::size_t i) = 0;
    // Each of the three raises ESoundError, changing nothing, when the store is not
    // writable, i is out of range or the result would not fit the layout's 32-bit fields.

    // The decoded length the layout records beside sample i (TR4's UncompressedSize, which
    // for a compressed sample differs from its image's length); nothing for layouts that
    // record none. Raises as Read does.
    virtual std::optional<std::uint32_t> UncompressedSize(std::size_t i) const {
        Read(i);  // the same refusals
        return std::nullopt;
    }
    // Records size as sample i's decoded length where the layout records one (raising as
    // Replace does); layouts that record none ignore it. An inserted or replaced sample
    // otherwise records its image's length, as a WAV file has no other.
    virtual void SetUncompressedSize(std::size_t, std::uint32_t) {}
    // Both are defined here: a virtual function defined in samplestore.cpp would make that
    // unit the home of the class's tables, which the audio module (built position
    // independent, taking stores by reference) would then have to link.
};

// The store of the level's layout. sfx is the level's MAIN.SFX (TR2 and TR3 only; without
// a loaded one their samples are not readable, and without one that can be written they
// cannot change). Samples put into a TR2/TR3 level become images of sfx, held there in
// memory until SaveLevelWithSfx writes them. The store refers to the level and sfx, which
// must outlive it.
std::unique_ptr<SampleStore> SamplesOf(TR2_Nivel& level, TMainSfx* sfx = nullptr);
std::unique_ptr<const SampleStore> SamplesOf(const TR2_Nivel& level, const TMainSfx* sfx = nullptr);

// For each sample 0 to count - 1, the slots whose entries use it, in rising slot order.
// Slots without an entry or naming a missing one, and samples at or past count, are left
// out.
std::vector<std::vector<std::int32_t>> SlotsUsingSamples(const TR2_Nivel& level, std::size_t count);
