// Moving sounds between levels: copy one slot's sound (its record and its samples) from
// one level into another, write a level's sounds out to a folder (sounds.json and the
// samples as WAV files) and make a level's sounds what such a folder describes.
//
// Each operation changes the level all or nothing: it works on a copy of the level's
// sound set (map, records, samples) and puts the copy in place only when every step has
// succeeded, so a refusal leaves the level exactly as it was.
//
// Samples move in every layout. For TR2 and TR3, whose samples live in the MAIN.SFX all
// levels of a game share, a sample that goes in is an image of the level's MAIN.SFX: the
// one with the same bytes, or the image appended (mainsfx.h); the callers pass the
// MAIN.SFX of each level of these layouts.
//
// WAV files that go into a level pass a rule the caller gives (WavRule), which decides
// whether a file fits the level's sample format and may convert it; this unit itself
// never looks inside a WAV image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/block.h"
#include "trformato/trformato.h"

class TMainSfx;

// What is stored for a WAV image that is to go into the level: the image itself, a
// converted one, or a refusal (an exception saying why). The caller makes it for the
// target level's sample format before the operation starts. `what` names the image for
// messages (a file of the folder, a sample of the source level). An empty rule stores
// every image byte for byte.
using WavRule = std::function<Block(Block image, const std::string& what)>;

// What a WAV file becomes when converted to the target level's sample format, or nothing
// when it is in that format already or cannot be converted. ImportSounds asks it only
// about a file that differs from the sample in its place, and takes a file whose
// conversion is exactly that sample for the sample itself (an earlier import stored it
// converted).
using WavConversion = std::function<std::optional<Block>(const Block& file)>;

// What CopySlot did.
struct CopyResult {
    // The target slot got a record of its own: it was empty, or its record is shared.
    bool NewRecord = false;
    std::int32_t Entry = -1;     // the target slot's record
    std::int32_t OldEntry = -1;  // the record it had (-1: it was empty)
    // Other slots that named the target's old record; they keep it, unchanged.
    std::vector<std::int32_t> KeptBy;
    std::size_t FirstSample = 0;  // the samples the target slot has now
    std::size_t SampleCount = 0;
    std::size_t Removed = 0;  // old samples of the target taken out of the level
    std::size_t Kept = 0;     // old samples kept because other records use them too
};

// Copies slot srcSlot of src into slot dstSlot of dst. Both levels must have one layout
// (TR4 levels with maps of different lengths are one layout), or be one TR4 and one TR5
// level, whose records and samples have the same shape (SoundsMoveBetween). The target
// record becomes the source record byte for byte (for TR1/TR2 the 16-bit volume and
// chance as they are; the flags with every bit), except its Sample, which names the
// copies of the source samples, added as new samples of dst. A copied sample keeps the decoded size
// its source level records for it (TR4's UncompressedSize); one the rule changed records its
// length.
// - an empty target slot, and a target slot whose record other slots share, get a new
//   record at the end of the records, its samples at the end of the samples; the other
//   slots keep the shared record and its samples as they are;
// - a target slot that alone has its record keeps the record's place; its old samples are
//   taken out when no other record uses them (the samples behind them move down, and the
//   records that name them) and kept when another record does, and the copies go in
//   where its samples were.
// Nothing else in dst changes. srcSfx and dstSfx: the levels' MAIN.SFX (TR2, TR3); the
// copies join dstSfx, in memory until the level is saved with it (SaveLevelWithSfx).
// Refuses (ESoundError, dst unchanged) different layouts, a slot outside either level's
// map, an empty source slot, a map value that names no record, source samples that
// cannot be read, target samples that cannot be written (a TR2/TR3 level without a
// MAIN.SFX that can be written), and a result beyond 32767 samples or records.
CopyResult CopySlot(const TR2_Nivel& src, std::int32_t srcSlot, TR2_Nivel& dst,
                    std::int32_t dstSlot, const WavRule& rule = {},
                    const TMainSfx* srcSfx = nullptr, TMainSfx* dstSfx = nullptr);

// Copies several slots of src into dst as one change: each pair (source slot, target
// slot) in order, as CopySlot copies it, so that a later pair sees what the earlier ones
// did (its record and sample numbers are those after them). Refuses (ESoundError, dst
// unchanged) a target slot that two pairs name, and every pair that CopySlot refuses,
// naming the pair when there are several. srcSfx and dstSfx as for CopySlot: copies that
// joined dstSfx for a refused pair stay there unnamed, and a save never writes them.
std::vector<CopyResult> CopySlots(const TR2_Nivel& src,
                                  const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs,
                                  TR2_Nivel& dst, const WavRule& rule = {},
                                  const TMainSfx* srcSfx = nullptr, TMainSfx* dstSfx = nullptr);

// What ExportSounds wrote.
struct ExportResult {
    std::size_t Slots = 0;        // slots with sound, one folder each
    std::size_t Files = 0;        // WAV files written
    std::size_t SharedFiles = 0;  // of those, files whose sample serves other slots too
};

// Writes DIR/sounds.json (soundsjson.h) describing every slot with sound, and each slot's
// samples byte for byte as DIR/NNN_NAME/K.wav (NNN the slot, NAME its name made safe for
// a file name, K the sample's place in the slot from 0). A sample several slots use is
// written once for each of them; "shared" in the JSON says so. names: the slot names in
// UTF-8 by slot (missing ones empty). DIR is created when missing; an existing DIR must
// be empty, hold an earlier export (a sounds.json), or hold only what an export writes
// (slot folders of numbered WAV files: what an export that failed half way leaves).
// Everything written stays inside DIR: a symbolic link where the export would write (a
// slot folder, a file, sounds.json) is refused before anything is written; DIR itself
// may be a link. Every sample is read before anything is written; an earlier sounds.json
// is removed first and the new one written last, so that an export cut short leaves none
// to import, and can be done again. Disk errors name the file. sfx is the level's
// MAIN.SFX (TR2, TR3).
ExportResult ExportSounds(const TR2_Nivel& level, const std::vector<std::string>& names,
                          const std::string& dir, const TMainSfx* sfx = nullptr);

// A folder name for a slot: its number (at least three digits, more when the map is
// longer than 1000 slots) and its name, with "/", "\", ":", "*", "?", '"', "<", ">", "|",
// spaces, control characters and runs of dots turned into "_".
std::string SlotFolderName(std::int32_t slot, const std::string& name, std::size_t mapLength);

// One change ImportSounds made to a detail; volume and chance in percent, flags 0 or 1.
struct DetailChange {
    std::string Field;     // as in sounds.json: "volume_percent", "radius", "flags.loop", ...
    std::string Old, New;  // "80"; a flag "1" or "0"; a mode "loop"
};

// What ImportSounds did to one slot.
struct SlotImport {
    std::int32_t Slot = 0;
    bool NewRecord = false;
    std::vector<DetailChange> Details;
    std::vector<std::string> Replaced;  // files that took the place of a sample
    std::vector<std::string> Added;     // files added as new samples
    std::size_t Dropped = 0;            // samples the slot no longer has
    std::size_t Removed = 0;            // of those, taken out of the level (no other user)
    // Other slots whose sound changed with a replaced sample they share.
    std::vector<std::int32_t> AlsoChanged;
};

struct ImportResult {
    std::vector<SlotImport> Changed;      // in the order of the file
    std::vector<std::int32_t> Unchanged;  // listed slots whose sound was already so
    std::vector<std::int32_t> NotListed;  // slots with sound the file leaves as they are
};

// Makes the level's sound set what DIR/sounds.json describes. For every slot listed:
// - the details given are stored through the layout's meaning (soundmeaning.h); a
//   percentage equal to the one the level shows leaves the stored value as it is (the
//   conversion to percent loses precision), others must lie in range;
// - "files", when given, become the slot's samples in order (an empty list only for a
//   record without samples, as an export lists it: it stays so): a file equal
//   to the sample in its place, byte for byte or once converted (conversion), leaves it
//   untouched; a different one replaces it (through the rule); more files than samples
//   are added behind them (through the rule); fewer drop the slot's last samples, taking
//   out of the level those no other record uses. A file that goes in keeps the decoded
//   size the level records when it is one of the level's samples, else records its length;
// - an empty slot gets a new record (flags 0x0400 and the sample count besides the four
//   flags given) with its files as new samples at the end.
// Slots that are not listed stay as they are. Several slots that share one record must
// be given the same details and files; a sample that several listed records share may be
// changed through one of them, or through several with the same file.
// Paths in "files" are relative to DIR and must stay inside it (no absolute paths, no
// "..", no link that leads out). For TR2 and TR3 the samples are read from sfx and the
// files that go in join it (in memory until the level is saved with it); without a
// MAIN.SFX that can be written, the files must be the slot's samples as they are.
// Every refusal names sounds.json with the line and key: a file that is not JSON, keys
// and values sounds.json does not have, a layout other than the level's, slots twice or
// outside the map, values out of range, an empty "files" for a slot that has samples or
// none at all, files that cannot be read and
// refusals of the rule. The level is unchanged by a refusal.
ImportResult ImportSounds(TR2_Nivel& level, const std::string& dir, const WavRule& rule = {},
                          TMainSfx* sfx = nullptr, const WavConversion& conversion = {});
