#include "tr_sonidos/soundmeaning.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/translate.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

// Indexed by FormatKind; entry 0 serves every kind that is not 1 to 5.
constexpr SoundLayout kLayouts[] = {
    {0, "none", 8, 255, true, true, false, SampleHome::None, "SFX_TR4.txt"},
    {1, "TR1", 16, 32767, false, false, true, SampleHome::RawBlock, "SFX_TR1.txt"},
    {2, "TR2", 16, 32767, false, false, false, SampleHome::MainSfx, "SFX_TR2.txt"},
    {3, "TR3", 8, 255, true, true, false, SampleHome::MainSfx, "SFX_TR3.txt"},
    {4, "TR4", 8, 255, true, true, false, SampleHome::Records, "SFX_TR4.txt"},
    {5, "TR5", 8, 255, true, true, false, SampleHome::Records, "SFX_TR5.txt"},
};

// A 16-bit value kept in two bytes of the record, low byte first.
int Wide(std::uint8_t low, std::uint8_t high) {
    return low | (high << 8);
}

void SetValue(const SoundLayout& layout, std::uint8_t& low, std::uint8_t& high, int value) {
    low = static_cast<std::uint8_t>(value);
    if (layout.ValueBits == 16) high = static_cast<std::uint8_t>(value >> 8);
}

int ToPercent(const SoundLayout& layout, int value) {
    return layout.ValueBits == 16 ? WordToPercent(static_cast<std::uint16_t>(value))
                                  : ByteToPercent(static_cast<std::uint8_t>(value));
}

}  // namespace

const SoundLayout& SoundLayoutOf(std::int32_t kind) {
    return kind >= 1 && kind <= 5 ? kLayouts[kind] : kLayouts[0];
}

const SoundLayout& SoundLayoutOf(const TR2_Nivel& level) {
    return SoundLayoutOf(level.FormatKind);
}

bool SoundsMoveBetween(const SoundLayout& a, const SoundLayout& b) {
    if (a.Kind == 0 || b.Kind == 0) return false;
    if (a.Kind == b.Kind) return true;
    return a.Samples == SampleHome::Records && b.Samples == SampleHome::Records &&
           a.ValueBits == b.ValueBits && a.HasRadius == b.HasRadius && a.HasPitch == b.HasPitch;
}

std::int32_t SlotsInFile(const TR2_Nivel& level) {
    const auto mapped = static_cast<std::int32_t>(level.SoundMap.size());
    return SoundLayoutOf(level).MapTR1 ? std::min(mapped, SlotCountTR1) : mapped;
}

void SetSlotEntry(TR2_Nivel& level, std::int32_t slot, std::int16_t entry) {
    if (slot < 0 || slot >= SlotsInFile(level))
        throw ESoundError(Format(Tr("tr_sonidos", "El slot %1 no existe en este nivel (0 a %2)"),
                                 slot, SlotsInFile(level) - 1));
    level.SoundMap[static_cast<std::size_t>(slot)] = entry;
    if (SoundLayoutOf(level).MapTR1) level.SoundMapTR1[static_cast<std::size_t>(slot)] = entry;
}

int VolumeValue(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return layout.ValueBits == 16 ? Wide(d.Volume, d.Radius) : d.Volume;
}

int ChanceValue(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return layout.ValueBits == 16 ? Wide(d.Chance, d.Pitch) : d.Chance;
}

int VolumePercent(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return ToPercent(layout, VolumeValue(layout, d));
}

int ChancePercent(const SoundLayout& layout, const TR2_SoundDetail& d) {
    return ToPercent(layout, ChanceValue(layout, d));
}

int PercentToValue(const SoundLayout& layout, int percent) {
    return layout.ValueBits == 16 ? PercentToWord(static_cast<std::uint8_t>(percent))
                                  : PercentToByte(static_cast<std::uint8_t>(percent));
}

FieldRange RangeOf(const SoundLayout& layout, SoundField field) {
    switch (field) {
        case SoundField::Volume:
            return {field, TrNoop("soundmeaning", "Volume"), 0, 100, true};
        case SoundField::Chance:
            return {field, TrNoop("soundmeaning", "Chance"), 0, 100, true};
        case SoundField::Pitch:
            return {field, TrNoop("soundmeaning", "Pitch"), -128, 127, layout.HasPitch};
        case SoundField::Radius:
            break;
    }
    return {SoundField::Radius, TrNoop("soundmeaning", "Radio"), 0, 255, layout.HasRadius};
}

std::string RangeWarning(const SoundLayout& layout, const FieldRange& range,
                         const std::string& fieldName) {
    const std::string name = fieldName.empty() ? Tr("soundmeaning", range.Name) : fieldName;
    if (!range.Exists)
        return Format(Tr("soundmeaning",
                         "Los niveles %1 no tienen %2: su volumen y su chance son de 16 bits"),
                      layout.Name, name);
    return Format(Tr("soundmeaning", "El valor de %1 debe estar entre %2 y %3"), name, range.Min,
                  range.Max);
}

std::optional<FieldRange> FirstRefusedField(const SoundLayout& layout, const DetailChanges& c) {
    const std::pair<SoundField, const std::optional<int>*> fields[] = {
        {SoundField::Volume, &c.VolumePercent},
        {SoundField::Chance, &c.ChancePercent},
        {SoundField::Radius, &c.Radius},
        {SoundField::Pitch, &c.PitchValue}};
    for (const auto& [field, value] : fields) {
        if (!*value) continue;
        FieldRange range = RangeOf(layout, field);
        if (!range.Exists || **value < range.Min || **value > range.Max) return range;
    }
    return std::nullopt;
}

void ApplyDetailChanges(const SoundLayout& layout, TR2_SoundDetail& d, const DetailChanges& c) {
    if (auto refused = FirstRefusedField(layout, c))
        throw ESoundError(RangeWarning(layout, *refused));
    if (c.VolumePercent)
        SetValue(layout, d.Volume, d.Radius, PercentToValue(layout, *c.VolumePercent));
    if (c.ChancePercent)
        SetValue(layout, d.Chance, d.Pitch, PercentToValue(layout, *c.ChancePercent));
    if (c.Radius) d.Radius = static_cast<std::uint8_t>(*c.Radius);
    if (c.PitchValue) d.Pitch = static_cast<std::uint8_t>(static_cast<std::int8_t>(*c.PitchValue));
    const std::pair<const std::optional<bool>*, std::uint16_t> flags[] = {
        {&c.Loop, FlagLoop},
        {&c.Radio, FlagRadio},
        {&c.Variable, FlagVariable},
        {&c.Pitch, FlagPitch}};
    for (const auto& [on, bit] : flags)
        if (*on) d.Flags = static_cast<std::uint16_t>(**on ? d.Flags | bit : d.Flags & ~bit);
}

std::size_t SilenceAll(TR2_Nivel& level) {
    const SoundLayout& layout = SoundLayoutOf(level);
    const std::size_t n = std::min<std::size_t>(level.NumSoundDetails, level.SoundDetails.size());
    for (std::size_t i = 0; i < n; ++i) {
        TR2_SoundDetail& d = level.SoundDetails[i];
        SetValue(layout, d.Volume, d.Radius, PercentToValue(layout, 0));
    }
    return n;
}
