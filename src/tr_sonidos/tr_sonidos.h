// Operations on one sound slot of the open level: play its samples, add a WAV file as a
// further sample, replace or extract one sample, and the percentage conversions of the
// details panel. WAV files move byte for byte; they are never parsed.
//
// The slot's samples are reached by direct index: slot s -> entry e = SoundMap[s] ->
// samples first .. first + count - 1 of the level's sample store (samplestore.h), with
// first = SoundDetails[e].Sample and count the entry's sample count. The operations
// refuse (ESoundError, nothing changed) indexes that would reach outside the store, and
// stores that cannot be read or changed, with the store's reason.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/block.h"
#include "trformato/trformato.h"

class TMainSfx;

// Bits of TR2_SoundDetail::Flags.
inline constexpr std::uint16_t FlagLoop = 0x0001;          // "Loop Sound"
inline constexpr std::uint16_t FlagRadio = 0x0002;         // "Radio"
inline constexpr std::uint16_t FlagModeMask = 0x0003;      // the two bits make the playing mode
inline constexpr std::uint16_t FlagCountMask = 0x00FC;     // sample count, bits 2 to 7
inline constexpr std::uint16_t FlagClearedOnAdd = 0x0100;  // cleared when a sample is added
inline constexpr std::uint16_t FlagUserDefined = 0x0400;   // entry created by this program
inline constexpr std::uint16_t FlagNoPanning = 0x1000;     // heard in the middle, never panned
inline constexpr std::uint16_t FlagPitch = 0x2000;         // "Pitch"
inline constexpr std::uint16_t FlagVariable = 0x4000;      // "Variable"
inline constexpr int MaxSamplesPerEntry = 63;

// The entry's sample count: bits 2 to 7 of Flags.
inline int SampleCount(const TR2_SoundDetail& d) {
    return (d.Flags >> 2) & 0x3F;
}

// What a play did: the samples played to their end, whether the user stopped it, and why
// the first sample that was not played (and not stopped) failed, as the player says it.
struct PlayResult {
    int Played = 0;
    bool Stopped = false;
    std::string FirstFailure;
    // Nothing sounded and the user did not stop it: the caller may say why.
    bool NothingPlayed() const { return Played == 0 && !Stopped && !FirstFailure.empty(); }
};

// Told the place (from 0, within the slot's samples) of each sample just before it plays.
using PlayingSample = std::function<void(int place)>;

// Plays every sample of the slot in order, each after the previous one has ended. An empty
// slot shows "Slot vacio sin sonido"; a sample the player cannot play is skipped. sfx is
// the level's MAIN.SFX, for the layouts that keep their samples there.
PlayResult PlaySlot(const TR2_Nivel& level, std::int32_t slot, const TMainSfx* sfx = nullptr,
                    const PlayingSample& playing = {});
// Plays the slot's sample at place (from 0) alone; refuses (ESoundError) an empty slot and a
// place the slot does not have.
PlayResult PlaySlotSample(const TR2_Nivel& level, std::int32_t slot, std::int32_t place,
                          const TMainSfx* sfx = nullptr, const PlayingSample& playing = {});

// Adds the WAV file as one more sample of the slot, behind its last sample, creating the
// slot's entry when the slot is empty; the entries whose samples lie at or behind the new
// one name them one higher (sampleruns.h), wherever they stand in the array. sfx: the
// level's MAIN.SFX (TR2, TR3), which the new sample's image joins (samplestore.h).
void AddWavToSlot(TR2_Nivel& level, std::int32_t slot, const std::string& name,
                  TMainSfx* sfx = nullptr);
// The same for a WAV image already in memory (a converted file, a sample of another
// level).
void AddWavToSlot(TR2_Nivel& level, std::int32_t slot, Block wav, TMainSfx* sfx = nullptr);

// Refuses (ESoundError) everything AddWavToSlot refuses before it reads its file: samples
// that cannot be changed, a slot outside the map or the level's file, a map value naming
// no entry, an entry whose samples run outside the store or that already has
// MaxSamplesPerEntry, a place behind the slot's samples that lies inside another entry's
// run of samples (the new sample would split it), a level with no room for another entry
// or sample. A command calls it before it reads, asks about or converts a file that could
// not go in anyway. sfx: the level's MAIN.SFX (TR2, TR3).
void RequireRoomForSample(const TR2_Nivel& level, std::int32_t slot, const TMainSfx* sfx = nullptr);

// What RemoveSampleFromSlot did.
struct SampleRemoval {
    std::size_t Sample = 0;            // the sample the slot no longer has (its index before)
    bool RemovedFromLevel = false;     // no other entry used it: it left the level
    std::int32_t Entry = -1;           // the slot's entry now
    bool NewEntry = false;             // the slot got an entry of its own (see below)
    std::vector<std::int32_t> KeptBy;  // the slots that shared its entry and keep it
    std::size_t Copied = 0;            // samples copied so that the slot's run stays one run
};

// Takes the sample at place `place` (from 0) of the slot's samples out of the slot. The
// slot's entry keeps its other samples in order, with its details; only this slot changes:
// - the sample leaves the level when no other entry uses it (the samples behind it move
//   down one, and the entries that name them with them);
// - an entry that other slots share stays as it is for them, and the slot gets a new
//   entry of its own (appended, the same details) naming its remaining samples;
// - an entry names one run of samples, so when the remaining samples cannot stay where
//   they are as one run (a middle sample that another entry also uses, or a shared entry
//   that loses a middle sample), the slot's entry gets copies of them, put where its run
//   began (or at the end for a new entry); samples no other entry uses are moved rather
//   than copied.
// Samples keep their recorded sizes. Refuses (ESoundError, the level unchanged) samples
// that cannot be changed (the store's reason: TR2 and TR3 without a MAIN.SFX that can be
// written), a slot outside the map, an empty slot, a place the slot does not have, the
// slot's only sample, and a result beyond the level's limits. sfx: the level's MAIN.SFX
// (TR2, TR3), which stays as it is: the sample only leaves the level's list.
SampleRemoval RemoveSampleFromSlot(TR2_Nivel& level, std::int32_t slot, std::int32_t place,
                                   TMainSfx* sfx = nullptr);

// Puts the WAV file in place of sample index. For TR2 and TR3 the image joins sfx and only
// the level's number of the sample changes: the old image stays for the levels that use
// it.
void ReplaceSample(TR2_Nivel& level, const std::string& name, std::int32_t index,
                   TMainSfx* sfx = nullptr);
void ReplaceSample(TR2_Nivel& level, Block wav, std::int32_t index, TMainSfx* sfx = nullptr);

// Writes the sample (a WAV image) to the named file, adding ".wav" when the name has no
// extension.
void ExtractSample(const TR4_Sample& sample, const std::string& name);
void ExtractSample(std::span<const std::uint8_t> wav, const std::string& name);

// The WAV image of sample index, for ExtractSample; refuses a store that cannot be read
// and an index outside it.
std::span<const std::uint8_t> SampleImage(const TR2_Nivel& level, std::int32_t index,
                                          const TMainSfx* sfx = nullptr);

// Refuses, with the store's reason, a level whose samples cannot be added or replaced, so
// that a command can say so before it asks for a file (RequireRoomForSample does the same
// for an addition to one slot).
void RequireWritableSamples(const TR2_Nivel& level, const TMainSfx* sfx = nullptr);

// The TR4 sample record with the given index; refuses other layouts and an index outside
// Samples. SampleImage serves every layout.
const TR4_Sample& SampleForExtract(const TR2_Nivel& level, std::int32_t index);

// The entry of a slot, or nullptr for an empty slot; refuses a slot outside the map and a
// map value that names no entry.
const TR2_SoundDetail* SlotEntry(const TR2_Nivel& level, std::int32_t slot);

// round(p x 255 / 100) and round(b x 100 / 255), ties to even, low 8 bits of the result.
std::uint8_t PercentToByte(std::uint8_t p);
std::uint8_t ByteToPercent(std::uint8_t b);

// The same for 16-bit values whose full scale is 32767 (TR1 and TR2 volume and chance):
// round(p x 32767 / 100) and round(w x 100 / 32767), ties to even as above. The only
// percentage that meets a tie is 50 (16383.5), which gives 16384. A value above 32767
// gives more than 100 (65535 gives 200).
std::uint16_t PercentToWord(std::uint8_t p);
std::uint8_t WordToPercent(std::uint16_t w);
