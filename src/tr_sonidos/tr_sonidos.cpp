/*
 * Carries out the editor's sound operations on a level: looking up a slot's sound record, playing
 * its samples, adding a WAV to a slot, removing or replacing a sample, extracting samples to
 * files, and converting volume percentages. Samples are reached through the store that SamplesOf
 * returns for the level and, where one is given, MAIN.SFX. Operations check readability or
 * writability, the slot, the record and the sample range before they change the level. They refuse
 * by throwing ESoundError with a translated message. RemoveSampleFromSlot also edits a copy of the
 * sound set and puts it back only at its end.
 */
#include "tr_sonidos/tr_sonidos.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/exceptions.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "platform/translate.h"
#include "tr_sonidos/sampleruns.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "zfiles/zfiles.h"

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw ESoundError(message);
}

void RequireReadable(const SampleStore& store) {
    if (std::string why = store.WhyNotReadable(); !why.empty()) Refuse(why);
}

void RequireWritable(const SampleStore& store) {
    if (std::string why = store.WhyNotWritable(); !why.empty()) Refuse(why);
}

// Valid indexes run from 0 to Count() - 1. A negative index is refused before the unsigned
// comparison.
void RequireSampleIndex(const SampleStore& store, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= store.Count())
        Refuse(Format(Tr("tr_sonidos", "La muestra %1 no existe (el nivel tiene %2)"), index,
                      store.Count()));
}

// Refuses a slot past the map the level's file keeps (slots 256 to 369 of a TR1 level).
void RequireSlotInFile(const TR2_Nivel& level, std::int32_t slot) {
    // Only slots from SlotsInFile up to the map's size are refused here; slots beyond the map are
    // left to SlotEntry.
    if (slot >= SlotsInFile(level) && slot < std::int32_t(level.SoundMap.size()))
        Refuse(Format(
            Tr("tr_sonidos", "El slot %1 no existe en un nivel %2 (sus slots van de 0 a %3)"), slot,
            SoundLayoutOf(level).Name, SlotsInFile(level) - 1));
}

// Refuses an entry whose range of samples runs outside the store.
void RequireRange(const SampleStore& store, const TR2_SoundDetail& d, std::int32_t slot) {
    // The end is computed in 64 bits, so a record's int16 start plus its count cannot overflow.
    // Example: start 10 with 3 samples needs a store of at least 13.
    std::int64_t end = std::int64_t{d.Sample} + SampleCount(d);
    if (d.Sample < 0 || static_cast<std::uint64_t>(end) > store.Count())
        Refuse(Format(Tr("tr_sonidos", "El slot %1 usa muestras que el nivel no tiene"), slot));
}

}  // namespace

const TR2_SoundDetail* SlotEntry(const TR2_Nivel& level, std::int32_t slot) {
    if (slot < 0 || slot >= std::int32_t(level.SoundMap.size()))
        Refuse(Format(Tr("tr_sonidos", "El slot %1 no existe (0 a %2)"), slot,
                      level.SoundMap.size() - 1));
    // A map value of -1 marks an empty slot and gives nullptr. Any other negative value, or one
    // past NumSoundDetails or past the records vector, is refused.
    std::int16_t e = level.SoundMap[static_cast<std::size_t>(slot)];
    if (e == -1) return nullptr;
    if (e < 0 || std::uint32_t(e) >= level.NumSoundDetails ||
        std::size_t(e) >= level.SoundDetails.size())
        Refuse(
            Format(Tr("tr_sonidos", "El slot %1 apunta a la entrada de sonido %2, que no existe"),
                   slot, e));
    // The pointer points into level.SoundDetails and stays valid only while that vector is not
    // reallocated.
    return &level.SoundDetails[static_cast<std::size_t>(e)];
}

namespace {

// Plays places [from, from + count) of the slot's samples. Every sample is reached before
// the first one plays, so that a refusal (an image MAIN.SFX does not have) plays nothing.
PlayResult PlayPlaces(const TR2_Nivel& level, const TR2_SoundDetail& d, std::int32_t slot,
                      const TMainSfx* sfx, int from, int count, const PlayingSample& playing) {
    PlayResult result;
    // A count of 0 returns before the store is opened, so nothing is checked or read.
    if (count == 0) return result;
    auto store = SamplesOf(level, sfx);
    RequireReadable(*store);
    RequireRange(*store, d, slot);
    std::vector<std::span<const std::uint8_t>> images;
    for (int k = from; k < from + count; ++k)
        images.push_back(store->Read(static_cast<std::size_t>(d.Sample + k)));
    for (int k = 0; k < count; ++k) {
        // The callback gets the place within the slot, not the index in the store.
        if (playing) playing(from + k);
        const auto image = images[static_cast<std::size_t>(k)];
        if (PlaySoundMemory(image.data(), image.size())) {
            ++result.Played;
            continue;
        }
        // A player says nothing about a sound the user stopped.
        std::string why = SoundFailureText();
        // Playing goes on after a failure or a stop. Only the first failure's text is kept, and
        // Played counts the samples that played.
        if (why.empty())
            result.Stopped = true;
        else if (result.FirstFailure.empty())
            result.FirstFailure = std::move(why);
    }
    return result;
}

}  // namespace

PlayResult PlaySlot(const TR2_Nivel& level, std::int32_t slot, const TMainSfx* sfx,
                    const PlayingSample& playing) {
    const TR2_SoundDetail* d = SlotEntry(level, slot);
    // An empty slot is reported to the user in a message box and gives an empty result, while
    // PlaySlotSample refuses it.
    if (d == nullptr) {
        MessageBoxA(Tr("tr_sonidos", "Slot vacio sin sonido"), Tr("tr_sonidos", "Error"), MB_OK);
        return {};
    }
    return PlayPlaces(level, *d, slot, sfx, 0, SampleCount(*d), playing);
}

PlayResult PlaySlotSample(const TR2_Nivel& level, std::int32_t slot, std::int32_t place,
                          const TMainSfx* sfx, const PlayingSample& playing) {
    const TR2_SoundDetail* d = SlotEntry(level, slot);
    if (d == nullptr) Refuse(Tr("tr_sonidos", "Slot vacio sin sonido"));
    // place is counted from 0 but shown to the user counted from 1.
    if (place < 0 || place >= SampleCount(*d))
        Refuse(Format(Tr("tr_sonidos", "El slot %1 no tiene una muestra %2 (tiene %3)"), slot,
                      place + 1, SampleCount(*d)));
    return PlayPlaces(level, *d, slot, sfx, place, 1, playing);
}

void RequireRoomForSample(const TR2_Nivel& level, std::int32_t slot, const TMainSfx* sfx) {
    auto store = SamplesOf(level, sfx);
    RequireWritable(*store);
    const TR2_SoundDetail* entry = SlotEntry(level, slot);
    if (entry != nullptr) {
        RequireRange(*store, *entry, slot);
        if (SampleCount(*entry) >= MaxSamplesPerEntry)
            Refuse(Format(Tr("tr_sonidos", "El slot %1 ya tiene %2 muestras, el máximo"), slot,
                          MaxSamplesPerEntry));
    } else {
        RequireSlotInFile(level, slot);
        // Record indexes are stored in the int16 map, so the number of records is capped at 32767,
        // the int16 maximum.
        if (level.NumSoundDetails >= 32767)
            Refuse(Tr("tr_sonidos", "El nivel ya tiene el máximo de entradas de sonido"));
    }
    // Sample starts are int16 too, so the store is capped the same way. A records vector whose
    // size disagrees with NumSoundDetails is refused with the same message.
    if (store->Count() >= 32767 || level.SoundDetails.size() != level.NumSoundDetails)
        Refuse(Tr("tr_sonidos", "El nivel ya tiene el máximo de muestras"));
    // The insertion place is the one AddWavToSlot uses: right after the entry's last sample with
    // the entry's own record index, or at the store's end with the index a new record will get.
    if (entry != nullptr)
        RequireInsertable(level, *store,
                          static_cast<std::size_t>(entry->Sample + SampleCount(*entry)), 1,
                          static_cast<std::size_t>(level.SoundMap[std::size_t(slot)]));
    else
        RequireInsertable(level, *store, store->Count(), 1, level.SoundDetails.size());
}

void AddWavToSlot(TR2_Nivel& level, std::int32_t slot, const std::string& name, TMainSfx* sfx) {
    RequireRoomForSample(level, slot, sfx);  // before the file is read
    // The Block overload checks again, because it can also be called directly.
    AddWavToSlot(level, slot, ZReadWhole(name), sfx);
}

void AddWavToSlot(TR2_Nivel& level, std::int32_t slot, Block wav, TMainSfx* sfx) {
    RequireRoomForSample(level, slot, sfx);
    auto store = SamplesOf(level, sfx);
    std::vector<NewSample> one;
    one.push_back({std::move(wav), std::nullopt});

    std::int16_t e = level.SoundMap[static_cast<std::size_t>(slot)];
    if (e == -1) {
        // A first sample makes a record the game plays: full volume, every trigger.
        const TR2_SoundDetail d =
            NewAudibleRecord(SoundLayoutOf(level), static_cast<std::int16_t>(store->Count()), 1);
        level.SoundDetails.reserve(level.SoundDetails.size() + 1);  // the append cannot fail
        // The new sample goes at the store's end, which is where the record's start d.Sample
        // points.
        InsertSamples(level, *store, store->Count(), std::move(one), level.SoundDetails.size());
        AppendRecord(level, slot, d);
        return;
    }
    TR2_SoundDetail& d = level.SoundDetails[static_cast<std::size_t>(e)];
    int count = SampleCount(d);
    // The samples from the insertion place on move up one, their bytes with them, and so
    // do the entries that name them.
    InsertSamples(level, *store, static_cast<std::size_t>(d.Sample + count), std::move(one),
                  static_cast<std::size_t>(e));
    // 0xFE03 clears bits 2 to 8, where the count is kept, and keeps the others. Example: a count
    // of 2 becomes 3, written as 3 << 2 = 12.
    d.Flags = static_cast<std::uint16_t>((d.Flags & 0xFE03) | ((count + 1) << 2));
}

SampleRemoval RemoveSampleFromSlot(TR2_Nivel& level, std::int32_t slot, std::int32_t place,
                                   TMainSfx* sfx) {
    RequireWritable(*SamplesOf(level, sfx));
    RequireSlotInFile(level, slot);
    const TR2_SoundDetail* entry = SlotEntry(level, slot);
    if (entry == nullptr)
        Refuse(
            Format(Tr("tr_sonidos", "El slot %1 está vacío: no tiene muestras que quitar"), slot));
    RequireRange(*SamplesOf(level, sfx), *entry, slot);
    const int count = SampleCount(*entry);
    // Counts 0 and 1 are refused separately: the first has nothing to remove, and the second would
    // leave a slot with sound but no samples.
    if (count == 0)
        Refuse(Format(Tr("tr_sonidos", "El slot %1 no tiene muestras que quitar"), slot));
    if (place < 0 || place >= count)
        Refuse(Format(
            Tr("tr_sonidos", "El slot %1 no tiene muestra %2 (las suyas van de la 0 a la %3)"),
            slot, place, count - 1));
    if (count == 1)
        Refuse(Format(Tr("tr_sonidos",
                         "No se puede quitar la única muestra del slot %1: un slot "
                         "con sonido tiene al menos una muestra"),
                      slot));

    // On the side, so that a refusal half way leaves the level as it was.
    TR2_Nivel work = SoundSetOf(level);
    auto store = SamplesOf(work, sfx);
    const auto e = static_cast<std::size_t>(work.SoundMap[static_cast<std::size_t>(slot)]);
    const auto first = static_cast<std::size_t>(entry->Sample);
    const std::size_t i = first + static_cast<std::size_t>(place);
    const bool edge = place == 0 || place == count - 1;  // the rest stays one run in place
    auto rest = [&] {
        std::vector<NewSample> samples;
        for (int k = 0; k < count; ++k)
            if (k != place) samples.push_back(CopyOfSample(*store, first + std::size_t(k)));
        return samples;
    };
    TR2_SoundDetail d = work.SoundDetails[e];
    d.Flags = static_cast<std::uint16_t>((d.Flags & ~FlagCountMask) | ((count - 1) << 2));
    // Removing the first sample moves the start up one; removing the last or a middle one keeps
    // the start.
    if (place == 0) d.Sample = static_cast<std::int16_t>(d.Sample + 1);

    SampleRemoval r;
    r.Sample = i;
    r.Entry = static_cast<std::int32_t>(e);
    // KeptBy lists the other slots that name the same record. When there are any, that record is
    // left as it is and this slot gets a new one.
    r.KeptBy = OtherSlotsOfRecord(work, e, slot);
    if (!r.KeptBy.empty()) {
        // The other slots keep the entry and its samples as they are.
        r.NewEntry = true;
        if (edge) {
            // An edge removal needs no copying: the new record names the remaining contiguous
            // samples where they are.
            r.Entry = static_cast<std::int32_t>(AppendRecord(work, slot, d));
        } else {
            // A middle removal copies the count - 1 remaining samples to the store's end and
            // points the new record there.
            std::vector<NewSample> samples = rest();
            r.Copied = samples.size();
            d.Sample = static_cast<std::int16_t>(store->Count());
            const std::size_t at = store->Count();
            r.Entry = static_cast<std::int32_t>(AppendRecord(work, slot, d));
            InsertSamples(work, *store, at, std::move(samples), std::size_t(r.Entry));
        }
    } else if (!UsedByOtherRecord(work, i, e)) {
        // The entry starts at or before i: the samples behind close up and it keeps its
        // place.
        RemoveSample(work, *store, i);
        r.RemovedFromLevel = true;
        // Only Flags is taken from d, because after the removal the next sample has moved into i.
        // Example: start 5, place 0, three samples: sample 5 goes, 6 and 7 become 5 and 6, and the
        // record keeps start 5 with count 2.
        work.SoundDetails[e].Flags = d.Flags;
    } else if (edge) {
        // The shared sample stays in the store. The record only narrows, and its start moves up
        // one when place was 0.
        work.SoundDetails[e] = d;
    } else {
        // A middle sample that another entry also uses stays for it; the rest move (or,
        // where other entries use them too, are copied) into one run.
        const RunChange c = ReplaceRun(work, *store, e, rest());
        r.Copied = c.Kept - 1;
        work.SoundDetails[e].Flags = d.Flags;
    }
    // The level is changed only here, after every step on the copy has succeeded.
    PutSoundSet(level, work);
    return r;
}

void ReplaceSample(TR2_Nivel& level, const std::string& name, std::int32_t index, TMainSfx* sfx) {
    RequireWritableSamples(level, sfx);  // before the file is read
    RequireSampleIndex(*SamplesOf(level, sfx), index);
    ReplaceSample(level, ZReadWhole(name), index, sfx);
}

void ReplaceSample(TR2_Nivel& level, Block wav, std::int32_t index, TMainSfx* sfx) {
    auto store = SamplesOf(level, sfx);
    RequireWritable(*store);
    RequireSampleIndex(*store, index);
    store->Replace(static_cast<std::size_t>(index), std::move(wav));
}

std::span<const std::uint8_t> SampleImage(const TR2_Nivel& level, std::int32_t index,
                                          const TMainSfx* sfx) {
    auto store = SamplesOf(level, sfx);
    RequireReadable(*store);
    RequireSampleIndex(*store, index);
    return store->Read(static_cast<std::size_t>(index));
}

void RequireWritableSamples(const TR2_Nivel& level, const TMainSfx* sfx) {
    RequireWritable(*SamplesOf(level, sfx));
}

const TR4_Sample& SampleForExtract(const TR2_Nivel& level, std::int32_t index) {
    auto store = SamplesOf(level);
    RequireReadable(*store);
    // Only levels whose layout keeps samples as records have TR4_Sample entries to return. The
    // reference points into level.Samples.
    if (SoundLayoutOf(level).Samples != SampleHome::Records)
        Refuse(Format(Tr("tr_sonidos", "Los niveles %1 no guardan registros de muestras TR4"),
                      SoundLayoutOf(level).Name));
    RequireSampleIndex(*store, index);
    return level.Samples[static_cast<std::size_t>(index)];
}

void ExtractSample(const TR4_Sample& sample, const std::string& name) {
    // At most CompressedSize bytes are written, and never more than Data holds.
    std::size_t n = std::min<std::size_t>(sample.CompressedSize, sample.Data.size());
    ExtractSample(std::span<const std::uint8_t>(sample.Data.data(), n), name);
}

void ExtractSample(std::span<const std::uint8_t> wav, const std::string& name) {
    // A name with no extension gets .wav appended.
    std::string target = ExtractFileExt(name).empty() ? name + ".wav" : name;
    // ZBlockWrite takes an int32 length, so larger images are refused instead of being cut short.
    if (wav.size() > static_cast<std::size_t>(INT32_MAX))
        Refuse(Tr("tr_sonidos", "La muestra es demasiado grande para escribirla de una vez"));
    TZfile f;
    ZAssign(f, target);
    ZRewrite(f, 1);
    ZBlockWrite(f, wav.data(), static_cast<std::int32_t>(wav.size()));
    ZClose(f, true);
}

std::uint8_t PercentToByte(std::uint8_t p) {
    // p * 255 / 100 is rounded in the current rounding mode, which by default is to nearest with
    // ties to even. Example: 50 gives 127.5, which rounds to 128, and 100 gives 255.
    double v = std::nearbyint(static_cast<double>(p * 255) / 100.0);
    return static_cast<std::uint8_t>(static_cast<int>(v) & 0xFF);
}

std::uint8_t ByteToPercent(std::uint8_t b) {
    // Example: 128 gives 12800 / 255 = 50.2, which rounds to 50, and 255 gives 100.
    double v = std::nearbyint(static_cast<double>(b * 100) / 255.0);
    return static_cast<std::uint8_t>(static_cast<int>(v) & 0xFF);
}

std::uint16_t PercentToWord(std::uint8_t p) {
    // Example: 100 gives 32767, and 50 gives 16383.5, which rounds to 16384 by default.
    double v = std::nearbyint(static_cast<double>(p * 32767) / 100.0);
    return static_cast<std::uint16_t>(static_cast<long>(v) & 0xFFFF);
}

std::uint8_t WordToPercent(std::uint16_t w) {
    // Example: 32767 gives 100, and 16384 gives 50.0015, which rounds to 50.
    double v = std::nearbyint(static_cast<double>(std::int32_t{w} * 100) / 32767.0);
    return static_cast<std::uint8_t>(static_cast<int>(v));
}
