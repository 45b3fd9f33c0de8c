#include "tr_sonidos/tr_sonidos.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/exceptions.h"
#include "platform/platform.h"
#include "platform/text.h"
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

void RequireSampleIndex(const SampleStore& store, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= store.Count())
        Refuse("La muestra " + std::to_string(index) + " no existe (el nivel tiene " +
               std::to_string(store.Count()) + ")");
}

// Refuses a slot past the map the level's file keeps (slots 256 to 369 of a TR1 level).
void RequireSlotInFile(const TR2_Nivel& level, std::int32_t slot) {
    if (slot >= SlotsInFile(level) && slot < std::int32_t(level.SoundMap.size()))
        Refuse("El slot " + std::to_string(slot) + " no existe en un nivel " +
               SoundLayoutOf(level).Name + " (sus slots van de 0 a " +
               std::to_string(SlotsInFile(level) - 1) + ")");
}

// Refuses an entry whose range of samples runs outside the store.
void RequireRange(const SampleStore& store, const TR2_SoundDetail& d, std::int32_t slot) {
    std::int64_t end = std::int64_t{d.Sample} + SampleCount(d);
    if (d.Sample < 0 || static_cast<std::uint64_t>(end) > store.Count())
        Refuse("El slot " + std::to_string(slot) + " usa muestras que el nivel no tiene");
}

}  // namespace

const TR2_SoundDetail* SlotEntry(const TR2_Nivel& level, std::int32_t slot) {
    if (slot < 0 || slot >= std::int32_t(level.SoundMap.size()))
        Refuse("El slot " + std::to_string(slot) + " no existe (0 a " +
               std::to_string(level.SoundMap.size() - 1) + ")");
    std::int16_t e = level.SoundMap[static_cast<std::size_t>(slot)];
    if (e == -1) return nullptr;
    if (e < 0 || std::uint32_t(e) >= level.NumSoundDetails ||
        std::size_t(e) >= level.SoundDetails.size())
        Refuse("El slot " + std::to_string(slot) + " apunta a la entrada de sonido " +
               std::to_string(e) + ", que no existe");
    return &level.SoundDetails[static_cast<std::size_t>(e)];
}

namespace {

// Plays places [from, from + count) of the slot's samples. Every sample is reached before
// the first one plays, so that a refusal (an image MAIN.SFX does not have) plays nothing.
PlayResult PlayPlaces(const TR2_Nivel& level, const TR2_SoundDetail& d, std::int32_t slot,
                      const TMainSfx* sfx, int from, int count, const PlayingSample& playing) {
    PlayResult result;
    if (count == 0) return result;
    auto store = SamplesOf(level, sfx);
    RequireReadable(*store);
    RequireRange(*store, d, slot);
    std::vector<std::span<const std::uint8_t>> images;
    for (int k = from; k < from + count; ++k)
        images.push_back(store->Read(static_cast<std::size_t>(d.Sample + k)));
    for (int k = 0; k < count; ++k) {
        if (playing) playing(from + k);
        const auto image = images[static_cast<std::size_t>(k)];
        if (PlaySoundMemory(image.data(), image.size())) {
            ++result.Played;
            continue;
        }
        // A player says nothing about a sound the user stopped.
        std::string why = SoundFailureText();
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
    if (d == nullptr) {
        MessageBoxA("Slot vacio sin sonido", "Error", MB_OK);
        return {};
    }
    return PlayPlaces(level, *d, slot, sfx, 0, SampleCount(*d), playing);
}

PlayResult PlaySlotSample(const TR2_Nivel& level, std::int32_t slot, std::int32_t place,
                          const TMainSfx* sfx, const PlayingSample& playing) {
    const TR2_SoundDetail* d = SlotEntry(level, slot);
    if (d == nullptr) Refuse("Slot vacio sin sonido");
    if (place < 0 || place >= SampleCount(*d))
        Refuse("El slot " + std::to_string(slot) + " no tiene una muestra " +
               std::to_string(place + 1) + " (tiene " + std::to_string(SampleCount(*d)) + ")");
    return PlayPlaces(level, *d, slot, sfx, place, 1, playing);
}

void RequireRoomForSample(const TR2_Nivel& level, std::int32_t slot) {
    auto store = SamplesOf(level);
    RequireWritable(*store);
    const TR2_SoundDetail* entry = SlotEntry(level, slot);
    if (entry != nullptr) {
        RequireRange(*store, *entry, slot);
        if (SampleCount(*entry) >= MaxSamplesPerEntry)
            Refuse("El slot " + std::to_string(slot) + " ya tiene " +
                   std::to_string(MaxSamplesPerEntry) + " muestras, el máximo");
    } else {
        RequireSlotInFile(level, slot);
        if (level.NumSoundDetails >= 32767)
            Refuse("El nivel ya tiene el máximo de entradas de sonido");
    }
    if (store->Count() >= 32767 || level.SoundDetails.size() != level.NumSoundDetails)
        Refuse("El nivel ya tiene el máximo de muestras");
}

void AddWavToSlot(TR2_Nivel& level, std::int32_t slot, const std::string& name) {
    RequireRoomForSample(level, slot);  // before the file is read
    AddWavToSlot(level, slot, ZReadWhole(name));
}

void AddWavToSlot(TR2_Nivel& level, std::int32_t slot, Block wav) {
    RequireRoomForSample(level, slot);
    auto store = SamplesOf(level);

    std::int16_t e = level.SoundMap[static_cast<std::size_t>(slot)];
    if (e == -1) {
        TR2_SoundDetail d;
        d.Sample = static_cast<std::int16_t>(store->Count());
        d.Flags = FlagUserDefined | (1 << 2);
        level.SoundDetails.reserve(level.SoundDetails.size() + 1);  // the push cannot fail
        store->Insert(store->Count(), std::move(wav));
        SetSlotEntry(level, slot, static_cast<std::int16_t>(level.NumSoundDetails));
        level.SoundDetails.push_back(d);
        level.NumSoundDetails++;
        return;
    }
    TR2_SoundDetail& d = level.SoundDetails[static_cast<std::size_t>(e)];
    int count = SampleCount(d);
    // The samples from the insertion place on move up one, their bytes with them.
    store->Insert(static_cast<std::size_t>(d.Sample + count), std::move(wav));
    d.Flags = static_cast<std::uint16_t>((d.Flags & 0xFE03) | ((count + 1) << 2));
    for (std::size_t i = static_cast<std::size_t>(e) + 1; i < level.SoundDetails.size(); ++i)
        level.SoundDetails[i].Sample = static_cast<std::int16_t>(level.SoundDetails[i].Sample + 1);
}

void ReplaceSample(TR2_Nivel& level, const std::string& name, std::int32_t index) {
    RequireWritableSamples(level);  // before the file is read
    RequireSampleIndex(*SamplesOf(level), index);
    ReplaceSample(level, ZReadWhole(name), index);
}

void ReplaceSample(TR2_Nivel& level, Block wav, std::int32_t index) {
    auto store = SamplesOf(level);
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

void RequireWritableSamples(const TR2_Nivel& level) {
    RequireWritable(*SamplesOf(level));
}

const TR4_Sample& SampleForExtract(const TR2_Nivel& level, std::int32_t index) {
    auto store = SamplesOf(level);
    RequireReadable(*store);
    if (SoundLayoutOf(level).Samples != SampleHome::Records)
        Refuse(std::string("Los niveles ") + SoundLayoutOf(level).Name +
               " no guardan registros de muestras TR4");
    RequireSampleIndex(*store, index);
    return level.Samples[static_cast<std::size_t>(index)];
}

void ExtractSample(const TR4_Sample& sample, const std::string& name) {
    std::size_t n = std::min<std::size_t>(sample.CompressedSize, sample.Data.size());
    ExtractSample(std::span<const std::uint8_t>(sample.Data.data(), n), name);
}

void ExtractSample(std::span<const std::uint8_t> wav, const std::string& name) {
    std::string target = ExtractFileExt(name).empty() ? name + ".wav" : name;
    if (wav.size() > static_cast<std::size_t>(INT32_MAX))
        Refuse("La muestra es demasiado grande para escribirla de una vez");
    TZfile f;
    ZAssign(f, target);
    ZRewrite(f, 1);
    ZBlockWrite(f, wav.data(), static_cast<std::int32_t>(wav.size()));
    ZClose(f, true);
}

std::uint8_t PercentToByte(std::uint8_t p) {
    double v = std::nearbyint(static_cast<double>(p * 255) / 100.0);
    return static_cast<std::uint8_t>(static_cast<int>(v) & 0xFF);
}

std::uint8_t ByteToPercent(std::uint8_t b) {
    double v = std::nearbyint(static_cast<double>(b * 100) / 255.0);
    return static_cast<std::uint8_t>(static_cast<int>(v) & 0xFF);
}

std::uint16_t PercentToWord(std::uint8_t p) {
    double v = std::nearbyint(static_cast<double>(p * 32767) / 100.0);
    return static_cast<std::uint16_t>(static_cast<long>(v) & 0xFFFF);
}

std::uint8_t WordToPercent(std::uint16_t w) {
    double v = std::nearbyint(static_cast<double>(std::int32_t{w} * 100) / 32767.0);
    return static_cast<std::uint8_t>(static_cast<int>(v));
}
