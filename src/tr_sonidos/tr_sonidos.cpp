#include "tr_sonidos/tr_sonidos.h"

#include <cmath>

#include "platform/exceptions.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "zfiles/zfiles.h"

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw ESoundError(message);
}

void RequireSamples(const TR2_Nivel& level) {
    if (level.FormatKind != 4)
        Refuse("Este nivel no guarda muestras Wav: solo los niveles TR4 las llevan dentro");
}

void RequireSampleIndex(const TR2_Nivel& level, std::int64_t index) {
    if (index < 0 || index >= level.NumSamples || index >= std::int64_t(level.Samples.size()))
        Refuse("La muestra " + std::to_string(index) + " no existe (el nivel tiene " +
               std::to_string(level.NumSamples) + ")");
}

// Refuses an entry whose range of samples runs outside Samples.
void RequireRange(const TR2_Nivel& level, const TR2_SoundDetail& d, std::int32_t slot) {
    std::int64_t end = std::int64_t{d.Sample} + SampleCount(d);
    if (d.Sample < 0 || end > level.NumSamples || end > std::int64_t(level.Samples.size()))
        Refuse("El slot " + std::to_string(slot) + " usa muestras que el nivel no tiene");
}

}  // namespace

const TR2_SoundDetail* SlotEntry(const TR2_Nivel& level, std::int32_t slot) {
    if (slot < 0 || slot >= std::int32_t(level.SoundMap.size()))
        Refuse("El slot " + std::to_string(slot) + " no existe (0 a " +
               std::to_string(level.SoundMap.size() - 1) + ")");
    std::int16_t e = level.SoundMap[slot];
    if (e == -1) return nullptr;
    if (e < 0 || std::uint32_t(e) >= level.NumSoundDetails ||
        std::size_t(e) >= level.SoundDetails.size())
        Refuse("El slot " + std::to_string(slot) + " apunta a la entrada de sonido " +
               std::to_string(e) + ", que no existe");
    return &level.SoundDetails[e];
}

void PlaySlot(const TR2_Nivel& level, std::int16_t slot) {
    const TR2_SoundDetail* d = SlotEntry(level, slot);
    if (d == nullptr) {
        MessageBoxA("Slot vacio sin sonido", "Error", MB_OK);
        return;
    }
    if (SampleCount(*d) == 0) return;
    RequireSamples(level);
    RequireRange(level, *d, slot);
    std::int32_t first = d->Sample;
    std::int32_t last = first + SampleCount(*d) - 1;
    for (std::int32_t i = first; i <= last; ++i)
        PlaySoundMemory(level.Samples[i].Data.data(), level.Samples[i].Data.size());
}

void AddWavToSlot(TR2_Nivel& level, std::int32_t slot, const std::string& name) {
    RequireSamples(level);
    const TR2_SoundDetail* entry = SlotEntry(level, slot);
    if (entry != nullptr) {
        RequireRange(level, *entry, slot);
        if (SampleCount(*entry) >= MaxSamplesPerEntry)
            Refuse("El slot " + std::to_string(slot) + " ya tiene " +
                   std::to_string(MaxSamplesPerEntry) + " muestras, el máximo");
    } else if (level.NumSoundDetails >= 32767) {
        Refuse("El nivel ya tiene el máximo de entradas de sonido");
    }
    if (level.NumSamples >= 32767 || level.Samples.size() != level.NumSamples ||
        level.SoundDetails.size() != level.NumSoundDetails)
        Refuse("El nivel ya tiene el máximo de muestras");

    Block wav = ZReadWhole(name);  // before anything in the level changes
    TR4_Sample sample;
    sample.UncompressedSize = sample.CompressedSize = static_cast<std::uint32_t>(wav.size());
    sample.Data = std::move(wav);

    std::int16_t e = level.SoundMap[slot];
    if (e == -1) {
        TR2_SoundDetail d;
        d.Sample = static_cast<std::int16_t>(level.NumSamples);
        d.Flags = FlagUserDefined | (1 << 2);
        level.SoundMap[slot] = static_cast<std::int16_t>(level.NumSoundDetails);
        level.SoundDetails.push_back(d);
        level.NumSoundDetails++;
        level.Samples.push_back(std::move(sample));
        level.NumSamples++;
        return;
    }
    TR2_SoundDetail& d = level.SoundDetails[e];
    int count = SampleCount(d);
    std::size_t ins = static_cast<std::size_t>(d.Sample + count);
    // The records above move up one place, their blocks with them.
    level.Samples.insert(level.Samples.begin() + static_cast<std::ptrdiff_t>(ins),
                         std::move(sample));
    level.NumSamples++;
    d.Flags = static_cast<std::uint16_t>((d.Flags & 0xFE03) | ((count + 1) << 2));
    for (std::size_t i = static_cast<std::size_t>(e) + 1; i < level.SoundDetails.size(); ++i)
        level.SoundDetails[i].Sample = static_cast<std::int16_t>(level.SoundDetails[i].Sample + 1);
}

void ReplaceSample(TR2_Nivel& level, const std::string& name, std::int32_t index) {
    RequireSamples(level);
    RequireSampleIndex(level, index);
    Block wav = ZReadWhole(name);
    TR4_Sample& s = level.Samples[static_cast<std::size_t>(index)];
    s.UncompressedSize = s.CompressedSize = static_cast<std::uint32_t>(wav.size());
    s.Data = std::move(wav);
}

const TR4_Sample& SampleForExtract(const TR2_Nivel& level, std::int32_t index) {
    RequireSamples(level);
    RequireSampleIndex(level, index);
    return level.Samples[static_cast<std::size_t>(index)];
}

void ExtractSample(const TR4_Sample& sample, const std::string& name) {
    std::string target = ExtractFileExt(name).empty() ? name + ".wav" : name;
    std::size_t n = std::min<std::size_t>(sample.CompressedSize, sample.Data.size());
    TZfile f;
    ZAssign(f, target);
    ZRewrite(f, 1);
    ZBlockWrite(f, sample.Data.data(), static_cast<std::int32_t>(n));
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
