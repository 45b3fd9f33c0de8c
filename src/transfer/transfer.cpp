#include "transfer/transfer.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "transfer/soundsjson.h"
#include "tr_sonidos/tr_sonidos.h"

namespace fs = std::filesystem;

namespace {

// Sample and record indices are 16-bit in the records and the map.
constexpr std::size_t kMaxSamples = 32767;
constexpr std::uint32_t kMaxRecords = 32767;

[[noreturn]] void Refuse(const std::string& message) {
    throw ESoundError(message);
}

template <typename T>
[[noreturn]] void RefuseAt(const std::string& json, const Placed<T>& where,
                           const std::string& what) {
    throw ESoundError(WhereText(json, where.Line, where.Key, what));
}

// The sound set of a level (map, records, samples) without the rest, to change on the
// side and put in place when the whole operation has succeeded.
TR2_Nivel SoundSetOf(const TR2_Nivel& l) {
    TR2_Nivel s;
    s.FormatKind = l.FormatKind;
    s.VersionTag = l.VersionTag;
    s.SoundMapTR1 = l.SoundMapTR1;
    s.SoundMap = l.SoundMap;
    s.NumSoundDetails = l.NumSoundDetails;
    s.SoundDetails = l.SoundDetails;
    s.NumSampleIndices = l.NumSampleIndices;
    s.SampleIndices = l.SampleIndices;
    s.NumRawSampleBytes = l.NumRawSampleBytes;
    s.RawSamples = l.RawSamples;
    s.NumSamples = l.NumSamples;
    s.Samples = l.Samples;
    return s;
}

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

std::int64_t End(const TR2_SoundDetail& d) {
    return std::int64_t{d.Sample} + SampleCount(d);
}

bool Uses(const TR2_SoundDetail& d, std::size_t i) {
    return SampleCount(d) > 0 && d.Sample >= 0 && std::int64_t(i) >= d.Sample &&
           std::int64_t(i) < End(d);
}

// Whether a record other than `except` has sample i among its samples.
bool UsedByOther(const TR2_Nivel& l, std::size_t i, std::size_t except) {
    for (std::size_t j = 0; j < l.SoundDetails.size(); ++j)
        if (j != except && Uses(l.SoundDetails[j], i)) return true;
    return false;
}

// Refuses a record whose samples run outside the store.
void RequireRange(const SampleStore& store, const TR2_SoundDetail& d, const std::string& who) {
    if (d.Sample < 0 || std::uint64_t(End(d)) > store.Count())
        Refuse(who + " usa muestras que el nivel no tiene (de la " + std::to_string(d.Sample) +
               " a la " + std::to_string(End(d) - 1) + "; el nivel tiene " +
               std::to_string(store.Count()) + ")");
}

// Takes sample i out of the level; the records whose samples lie after it name them one
// lower.
void RemoveSample(TR2_Nivel& l, SampleStore& store, std::size_t i) {
    store.Remove(i);
    for (TR2_SoundDetail& d : l.SoundDetails)
        if (d.Sample > std::int64_t(i)) d.Sample = static_cast<std::int16_t>(d.Sample - 1);
}

// Puts the images in as samples at, at + 1, ...; the records (other than owner) whose
// samples lie at or after that place name them that much higher. A place inside another
// record's run of samples would split it: refused.
void InsertSamples(TR2_Nivel& l, SampleStore& store, std::size_t at, std::vector<Block> images,
                   std::size_t owner) {
    const std::size_t n = images.size();
    if (n == 0) return;
    if (store.Count() + n > kMaxSamples)
        Refuse("El nivel pasaría de " + std::to_string(kMaxSamples) + " muestras");
    for (std::size_t j = 0; j < l.SoundDetails.size(); ++j) {
        const TR2_SoundDetail& d = l.SoundDetails[j];
        if (j == owner) continue;
        if (SampleCount(d) > 0 && d.Sample < std::int64_t(at) && std::int64_t(at) < End(d))
            Refuse("No se pueden poner muestras en el lugar " + std::to_string(at) +
                   ": partiría las muestras de la entrada " + std::to_string(j) + " (de la " +
                   std::to_string(d.Sample) + " a la " + std::to_string(End(d) - 1) + ")");
        if (d.Sample >= std::int64_t(at) && d.Sample + std::int64_t(n) > std::int64_t(kMaxSamples))
            Refuse("El nivel pasaría de " + std::to_string(kMaxSamples) + " muestras");
    }
    for (std::size_t k = 0; k < n; ++k) store.Insert(at + k, std::move(images[k]));
    for (std::size_t j = 0; j < l.SoundDetails.size(); ++j) {
        TR2_SoundDetail& d = l.SoundDetails[j];
        if (j != owner && d.Sample >= std::int64_t(at))
            d.Sample = static_cast<std::int16_t>(d.Sample + std::int64_t(n));
    }
}

// Refuses a slot the level's file does not have.
void RequireSlot(const TR2_Nivel& l, std::int32_t slot, const std::string& which) {
    if (slot < 0 || slot >= SlotsInFile(l))
        Refuse("El slot " + std::to_string(slot) + " no existe en el nivel " + which +
               " (sus slots van de 0 a " + std::to_string(SlotsInFile(l) - 1) + ")");
}

// A value for a file to be written (no place in a file yet).
template <typename T>
Placed<T> Given(T value) {
    Placed<T> p;
    p.Value = std::move(value);
    return p;
}

Block Apply(const WavRule& rule, Block image, const std::string& what) {
    return rule ? rule(std::move(image), what) : image;
}

}  // namespace

CopyResult CopySlot(const TR2_Nivel& src, std::int32_t srcSlot, TR2_Nivel& dst,
                    std::int32_t dstSlot, const WavRule& rule) {
    const SoundLayout& layout = SoundLayoutOf(dst);
    if (layout.Kind == 0 || SoundLayoutOf(src).Kind == 0) Refuse("Falta uno de los dos niveles");
    if (src.FormatKind != dst.FormatKind)
        Refuse(std::string("El nivel de origen es ") + SoundLayoutOf(src).Name +
               " y el de destino " + layout.Name +
               ": solo se copian sonidos entre niveles de la misma versión");
    RequireSlot(src, srcSlot, "de origen");
    RequireSlot(dst, dstSlot, "de destino");
    const TR2_SoundDetail* from = SlotEntry(src, srcSlot);
    if (from == nullptr)
        Refuse("El slot " + std::to_string(srcSlot) + " del nivel de origen está vacío");
    const TR2_SoundDetail* to = SlotEntry(dst, dstSlot);
    const std::string target = "El slot " + std::to_string(dstSlot) + " del nivel de destino";

    CopyResult r;
    TR2_Nivel work = SoundSetOf(dst);
    auto store = SamplesOf(work);
    if (!store->Writable()) {
        if (layout.Samples != SampleHome::MainSfx) Refuse(store->WhyNotWritable());
        // The samples stay where they are (in MAIN.SFX): only the details move, onto a
        // record that already names samples.
        if (to == nullptr)
            Refuse(target + " está vacío: en un nivel " + layout.Name +
                   " los sonidos están en MAIN.SFX, que comparten todos los niveles del juego, "
                   "así que solo se copian los detalles sobre un slot que ya tiene sonido");
        const auto e = static_cast<std::size_t>(dst.SoundMap[static_cast<std::size_t>(dstSlot)]);
        TR2_SoundDetail d = *from;
        d.Sample = to->Sample;
        d.Flags = static_cast<std::uint16_t>((from->Flags & ~FlagCountMask) |
                                             (to->Flags & FlagCountMask));
        dst.SoundDetails[e] = d;
        r.DetailsOnly = true;
        r.Entry = static_cast<std::int32_t>(e);
        r.FirstSample = static_cast<std::size_t>(std::max<int>(d.Sample, 0));
        r.SampleCount = static_cast<std::size_t>(SampleCount(d));
        return r;
    }

    auto srcStore = SamplesOf(src);
    if (std::string why = srcStore->WhyNotReadable(); !why.empty())
        Refuse("Las muestras del nivel de origen no se pueden leer: " + why);
    RequireRange(*srcStore, *from, "El slot " + std::to_string(srcSlot) + " del nivel de origen");
    const int count = SampleCount(*from);
    std::vector<Block> images;
    for (int k = 0; k < count; ++k)
        images.push_back(Apply(rule,
                               Block(srcStore->Read(static_cast<std::size_t>(from->Sample + k))),
                               "la muestra " + std::to_string(k) + " del slot " +
                                   std::to_string(srcSlot) + " del nivel de origen"));

    TR2_SoundDetail copy = *from;
    if (to == nullptr) {
        if (work.NumSoundDetails >= kMaxRecords || work.SoundDetails.size() != work.NumSoundDetails)
            Refuse("El nivel de destino ya tiene el máximo de entradas de sonido");
        const std::size_t at = store->Count();
        InsertSamples(work, *store, at, std::move(images), work.SoundDetails.size());
        copy.Sample = static_cast<std::int16_t>(at);
        r.NewRecord = true;
        r.Entry = static_cast<std::int32_t>(work.NumSoundDetails);
        SetSlotEntry(work, dstSlot, static_cast<std::int16_t>(work.NumSoundDetails));
        work.SoundDetails.push_back(copy);
        work.NumSoundDetails++;
        r.FirstSample = at;
    } else {
        const auto e = static_cast<std::size_t>(work.SoundMap[static_cast<std::size_t>(dstSlot)]);
        TR2_SoundDetail& old = work.SoundDetails[e];
        RequireRange(*store, old, target);
        const std::size_t first = static_cast<std::size_t>(old.Sample);
        // From the last down, so that the indices still to visit stay where they are.
        for (std::size_t i = first + static_cast<std::size_t>(SampleCount(old)); i-- > first;) {
            if (UsedByOther(work, i, e)) {
                r.Kept++;
            } else {
                RemoveSample(work, *store, i);
                r.Removed++;
            }
        }
        // The copies go where the old samples began, or just behind a run of another
        // record that this place would split (a kept sample of this record's is shared).
        std::size_t at = first;
        for (bool moved = true; moved;) {
            moved = false;
            for (std::size_t j = 0; j < work.SoundDetails.size(); ++j) {
                const TR2_SoundDetail& d = work.SoundDetails[j];
                if (j != e && SampleCount(d) > 0 && d.Sample < std::int64_t(at) &&
                    std::int64_t(at) < End(d)) {
                    at = static_cast<std::size_t>(End(d));
                    moved = true;
                }
            }
        }
        InsertSamples(work, *store, at, std::move(images), e);
        copy.Sample = static_cast<std::int16_t>(at);
        work.SoundDetails[e] = copy;
        r.Entry = static_cast<std::int32_t>(e);
        r.FirstSample = at;
    }
    r.SampleCount = static_cast<std::size_t>(count);
    PutSoundSet(dst, work);
    return r;
}

std::string SlotFolderName(std::int32_t slot, const std::string& name, std::size_t mapLength) {
    const std::size_t digits =
        std::max<std::size_t>(3, std::to_string(mapLength > 0 ? mapLength - 1 : 0).size());
    std::string number = std::to_string(slot);
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    std::string safe;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
            while (i + 1 < name.size() && name[i + 1] == '.') ++i;
            safe += '_';
        } else if (c < 0x20 || c == 0x7F ||
                   std::string_view("/\\:*?\"<>| ").find(char(c)) != std::string_view::npos) {
            safe += '_';
        } else {
            safe += char(c);
        }
    }
    if (!safe.empty() && safe.back() == '.') safe.back() = '_';
    return safe.empty() ? number : number + "_" + safe;
}

ExportResult ExportSounds(const TR2_Nivel& level, const std::vector<std::string>& names,
                          const std::string& dir, const TMainSfx* sfx) {
    const SoundLayout& layout = SoundLayoutOf(level);
    if (layout.Kind == 0) Refuse("No hay ningún nivel abierto");
    auto store = SamplesOf(level, sfx);
    const std::int32_t slots = SlotsInFile(level);
    const auto users = SlotsUsingSamples(level, store->Count());

    SoundsFile file;
    file.Layout.Value = layout.Name;
    file.MapLength = Given<std::int64_t>(slots);
    file.Note =
        "Al importar, los slots que no figuran en \"slots\" quedan como están. Un archivo igual a "
        "la muestra que ocupa su lugar la deja intacta; uno distinto la reemplaza. \"shared\" "
        "dice qué archivos son muestras que también usan otros slots: cambiarlas cambia también "
        "su sonido.";
    struct Out {
        std::string Rel;
        std::span<const std::uint8_t> Bytes;
    };
    std::vector<Out> outs;
    ExportResult r;
    for (std::int32_t s = 0; s < slots; ++s) {
        const TR2_SoundDetail* d = SlotEntry(level, s);
        if (d == nullptr) continue;
        const std::string name = std::size_t(s) < names.size() ? names[std::size_t(s)] : "";
        const std::string folder = SlotFolderName(s, name, std::size_t(slots));
        const std::string who = "El slot " + std::to_string(s);
        if (SampleCount(*d) > 0) {
            if (std::string why = store->WhyNotReadable(); !why.empty()) Refuse(why);
            RequireRange(*store, *d, who);
        }
        SoundsFileSlot e;
        e.Slot.Value = s;
        e.Name = name;
        e.VolumePercent = Given<std::int64_t>(VolumePercent(layout, *d));
        e.ChancePercent = Given<std::int64_t>(ChancePercent(layout, *d));
        if (layout.HasRadius) e.Radius = Given<std::int64_t>(d->Radius);
        if (layout.HasPitch) e.Pitch = Given<std::int64_t>(d->Pitch);
        e.Loop = Given<bool>((d->Flags & FlagLoop) != 0);
        e.Radio = Given<bool>((d->Flags & FlagRadio) != 0);
        e.Variable = Given<bool>((d->Flags & FlagVariable) != 0);
        e.PitchFlag = Given<bool>((d->Flags & FlagPitch) != 0);
        e.Files.emplace();
        for (int k = 0; k < SampleCount(*d); ++k) {
            const auto i = static_cast<std::size_t>(d->Sample + k);
            const std::string rel = folder + "/" + std::to_string(k) + ".wav";
            outs.push_back({rel, store->Read(i)});
            e.Files->Value.push_back(Given(rel));
            SoundsFileShared note{rel, std::int64_t(i), {}};
            for (std::int32_t other : users[i])
                if (other != s) note.AlsoInSlots.push_back(other);
            if (!note.AlsoInSlots.empty()) {
                e.Shared.push_back(std::move(note));
                r.SharedFiles++;
            }
        }
        file.Slots.Value.push_back(std::move(e));
        r.Slots++;
    }

    const fs::path root(dir);
    std::error_code ec;
    if (fs::exists(root, ec)) {
        if (!fs::is_directory(root, ec))
            Refuse("No se puede exportar a " + dir + ": existe y no es una carpeta");
        const bool empty = fs::is_empty(root, ec);
        if (ec) RaiseOSError(ec.value());
        if (!empty && !fs::exists(root / SoundsJsonName, ec))
            Refuse("No se puede exportar a " + dir + ": la carpeta no está vacía y no tiene " +
                   SoundsJsonName + " (elige una carpeta nueva o vacía)");
    }
    auto makeFolder = [](const fs::path& p) {
        std::error_code e;
        fs::create_directories(p, e);
        if (e) RaiseOSError(e.value());
    };
    makeFolder(root);
    // An earlier export's sounds.json goes first: beside files this export has half
    // rewritten it would describe samples that are no longer there.
    if (!fs::remove(root / SoundsJsonName, ec) && ec) RaiseOSError(ec.value());
    for (const Out& o : outs) {
        const fs::path path = root / o.Rel;
        makeFolder(path.parent_path());
        ReplaceFileContents(path.string(), {o.Bytes});
        r.Files++;
    }
    // Last, so that an export cut short is not taken for a whole one.
    const std::string text = SoundsFileText(file);
    ReplaceFileContents((root / SoundsJsonName).string(),
                        {std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
    return r;
}

namespace {

// A file named in "files", read.
struct ListedFile {
    const Placed<std::string>* Where;
    Block Bytes;
};

// One slot of the file, checked against the level.
struct SlotPlan {
    const SoundsFileSlot* Entry = nullptr;
    std::int32_t Slot = 0;
    std::int32_t Record = -1;  // -1: the slot is empty in the level
    bool HasFiles = false;
    std::vector<ListedFile> Files;
    SlotImport Report;
    // Filled for records whose samples change.
    std::vector<std::pair<std::size_t, std::size_t>> Replace;  // sample, file
    std::size_t Keep = 0;                                      // samples the record keeps
    std::vector<Block> Add;                                    // images to add behind them
};

// The file a path in "files" names, inside root; refuses paths that leave it.
fs::path InsideFolder(const std::string& json, const fs::path& root,
                      const Placed<std::string>& rel) {
    if (rel.Value.empty()) RefuseAt(json, rel, "la ruta está vacía");
    // A NUL would cut the name short where the system reads it, after the checks below.
    if (std::any_of(rel.Value.begin(), rel.Value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        RefuseAt(json, rel, "la ruta tiene caracteres de control");
    const fs::path p(rel.Value);
    if (p.has_root_path())
        RefuseAt(json, rel, "la ruta debe ser relativa a la carpeta, no absoluta");
    for (const fs::path& part : p)
        if (part == "..") RefuseAt(json, rel, "la ruta no puede salir de la carpeta (\"..\")");
    const fs::path full = root / p;
    std::error_code e1, e2;
    const fs::path realRoot = fs::canonical(root, e1);
    const fs::path real = fs::weakly_canonical(full, e2);
    if (!e1 && !e2) {
        auto [a, b] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
        if (a != realRoot.end())
            RefuseAt(json, rel, "la ruta lleva fuera de la carpeta (por un enlace)");
    }
    return full;
}

bool SameBytes(std::span<const std::uint8_t> a, const Block& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The details a slot of the file gives, as changes to what the record holds: a value
// equal to what the level shows is no change.
struct Wanted {
    DetailChanges Changes;
    std::optional<int> Pitch;  // the record's pitch byte
    std::vector<DetailChange> Report;
};

Wanted WantedDetails(const SoundLayout& layout, const TR2_SoundDetail& d, const SoundsFileSlot& s) {
    Wanted w;
    auto number = [&w](const char* field, const std::optional<Placed<std::int64_t>>& given, int now,
                       std::optional<int>& into) {
        if (given && given->Value != now) {
            into = static_cast<int>(given->Value);
            w.Report.push_back({field, now, *into});
        }
    };
    number("volume_percent", s.VolumePercent, VolumePercent(layout, d), w.Changes.VolumePercent);
    number("chance_percent", s.ChancePercent, ChancePercent(layout, d), w.Changes.ChancePercent);
    if (layout.HasRadius) number("radius", s.Radius, d.Radius, w.Changes.Radius);
    if (layout.HasPitch) number("pitch", s.Pitch, d.Pitch, w.Pitch);
    auto flag = [&w, &d](const char* field, const std::optional<Placed<bool>>& given,
                         std::uint16_t bit, std::optional<bool>& into) {
        const bool now = (d.Flags & bit) != 0;
        if (given && given->Value != now) {
            into = given->Value;
            w.Report.push_back({field, now, given->Value});
        }
    };
    flag("flags.loop", s.Loop, FlagLoop, w.Changes.Loop);
    flag("flags.radio", s.Radio, FlagRadio, w.Changes.Radio);
    flag("flags.variable", s.Variable, FlagVariable, w.Changes.Variable);
    flag("flags.pitch", s.PitchFlag, FlagPitch, w.Changes.Pitch);
    return w;
}

void StoreDetails(const SoundLayout& layout, TR2_SoundDetail& d, const Wanted& w) {
    ApplyDetailChanges(layout, d, w.Changes);
    if (w.Pitch) d.Pitch = static_cast<std::uint8_t>(*w.Pitch);
}

// Refuses values the level cannot take: fields its layout lacks, and values out of range
// unless they are what the level shows already.
void CheckValues(const std::string& json, const SoundLayout& layout, const TR2_SoundDetail* d,
                 const SoundsFileSlot& s) {
    auto check = [&](const std::optional<Placed<std::int64_t>>& given, SoundField field, int now) {
        if (!given) return;
        const FieldRange range = RangeOf(layout, field);
        if (!range.Exists) RefuseAt(json, *given, RangeWarning(layout, range));
        if (d != nullptr && given->Value == now) return;
        if (given->Value < range.Min || given->Value > range.Max)
            RefuseAt(json, *given, RangeWarning(layout, range));
    };
    check(s.VolumePercent, SoundField::Volume, d ? VolumePercent(layout, *d) : 0);
    check(s.ChancePercent, SoundField::Chance, d ? ChancePercent(layout, *d) : 0);
    check(s.Radius, SoundField::Radius, d ? d->Radius : 0);
    if (s.Pitch) {
        if (!layout.HasPitch)
            RefuseAt(json, *s.Pitch,
                     std::string("Los niveles ") + layout.Name +
                         " no tienen byte de pitch: su volumen y su chance son de 16 bits");
        if (s.Pitch->Value < 0 || s.Pitch->Value > 255)
            RefuseAt(json, *s.Pitch, "El valor de pitch debe estar entre 0 y 255");
    }
}

// Whether two slots of the file ask the same of one record.
bool SameRequest(const SlotPlan& a, const SlotPlan& b) {
    auto eq = [](const auto& x, const auto& y) {
        return x.has_value() == y.has_value() && (!x || x->Value == y->Value);
    };
    const SoundsFileSlot &x = *a.Entry, &y = *b.Entry;
    if (!eq(x.VolumePercent, y.VolumePercent) || !eq(x.ChancePercent, y.ChancePercent) ||
        !eq(x.Radius, y.Radius) || !eq(x.Pitch, y.Pitch) || !eq(x.Loop, y.Loop) ||
        !eq(x.Radio, y.Radio) || !eq(x.Variable, y.Variable) || !eq(x.PitchFlag, y.PitchFlag))
        return false;
    if (a.HasFiles != b.HasFiles || a.Files.size() != b.Files.size()) return false;
    for (std::size_t k = 0; k < a.Files.size(); ++k)
        if (!(a.Files[k].Bytes == b.Files[k].Bytes)) return false;
    return true;
}

void AddUnique(std::vector<std::int32_t>& to, std::int32_t slot) {
    if (std::find(to.begin(), to.end(), slot) == to.end()) to.push_back(slot);
}

}  // namespace

ImportResult ImportSounds(TR2_Nivel& level, const std::string& dir, const WavRule& rule,
                          const TMainSfx* sfx) {
    const fs::path root(dir);
    const std::string json = (root / SoundsJsonName).string();
    const SoundsFile file = ReadSoundsFile(json);
    const SoundLayout& layout = SoundLayoutOf(level);
    if (layout.Kind == 0) Refuse("No hay ningún nivel abierto");
    if (file.Layout.Value != layout.Name)
        RefuseAt(json, file.Layout,
                 "la carpeta describe un nivel " + file.Layout.Value + " y este nivel es " +
                     layout.Name);
    const std::int32_t slots = SlotsInFile(level);
    const auto store = SamplesOf(level, sfx);
    const bool writable = store->Writable();

    // 1. Every slot checked against the level and every file read, before any change.
    std::vector<SlotPlan> plans;
    std::set<std::int64_t> seen;
    for (const SoundsFileSlot& s : file.Slots.Value) {
        SlotPlan p;
        p.Entry = &s;
        if (s.Slot.Value < 0 || s.Slot.Value >= slots)
            RefuseAt(json, s.Slot,
                     "el slot " + std::to_string(s.Slot.Value) + " no existe en este nivel (0 a " +
                         std::to_string(slots - 1) + ")");
        if (!seen.insert(s.Slot.Value).second)
            RefuseAt(json, s.Slot,
                     "el slot " + std::to_string(s.Slot.Value) + " ya figura antes en la lista");
        p.Slot = static_cast<std::int32_t>(s.Slot.Value);
        p.Report.Slot = p.Slot;
        const TR2_SoundDetail* d = nullptr;
        try {
            d = SlotEntry(level, p.Slot);
        } catch (const ESoundError& e) {
            RefuseAt(json, s.Slot, e.what());
        }
        if (d != nullptr) p.Record = level.SoundMap[std::size_t(p.Slot)];
        CheckValues(json, layout, d, s);
        if (s.Files) {
            p.HasFiles = true;
            if (s.Files->Value.size() > std::size_t(MaxSamplesPerEntry))
                RefuseAt(
                    json, *s.Files,
                    "un slot tiene como mucho " + std::to_string(MaxSamplesPerEntry) + " muestras");
            for (const Placed<std::string>& rel : s.Files->Value) {
                const fs::path path = InsideFolder(json, root, rel);
                try {
                    p.Files.push_back({&rel, ReadFileWhole(path.string())});
                } catch (const EInOutError& e) {
                    RefuseAt(json, rel, path.string() + ": " + e.what());
                }
            }
        }
        if (d == nullptr) {
            if (!writable)
                RefuseAt(json, s.Slot,
                         "el slot " + std::to_string(p.Slot) + " está vacío en el nivel, y " +
                             store->WhyNotWritable());
            if (p.Files.empty())
                RefuseAt(json, s.Slot,
                         "el slot " + std::to_string(p.Slot) +
                             " está vacío en el nivel: para darle sonido, nombra sus archivos "
                             "en \"files\"");
        }
        plans.push_back(std::move(p));
    }

    // 2. Slots that share a record must ask the same of it; the first of them speaks for it.
    std::map<std::int32_t, SlotPlan*> byRecord;
    std::vector<SlotPlan*> sharers;  // the others
    for (SlotPlan& p : plans) {
        if (p.Record < 0) continue;
        auto [it, first] = byRecord.emplace(p.Record, &p);
        if (first) continue;
        if (!SameRequest(*it->second, p))
            RefuseAt(json, p.Entry->Slot,
                     "los slots " + std::to_string(it->second->Slot) + " y " +
                         std::to_string(p.Slot) +
                         " usan la misma entrada de sonido, y la carpeta les da detalles o "
                         "archivos distintos");
        sharers.push_back(&p);
    }
    auto speaks = [&](const SlotPlan& p) { return p.Record < 0 || byRecord.at(p.Record) == &p; };

    // 3. What happens to the samples: files compared with the samples in their places.
    std::map<std::size_t, std::vector<std::pair<SlotPlan*, std::size_t>>> changed;  // by sample
    for (SlotPlan& p : plans) {
        if (!speaks(p) || !p.HasFiles || p.Record < 0) continue;
        const TR2_SoundDetail& d = level.SoundDetails[std::size_t(p.Record)];
        const auto& where = *p.Entry->Files;
        if (std::string why = store->WhyNotReadable(); !why.empty()) RefuseAt(json, where, why);
        try {
            RequireRange(*store, d, "El slot " + std::to_string(p.Slot));
        } catch (const ESoundError& e) {
            RefuseAt(json, where, e.what());
        }
        const std::size_t count = std::size_t(SampleCount(d)), first = std::size_t(d.Sample);
        p.Keep = std::min(count, p.Files.size());
        bool same = p.Files.size() == count;
        for (std::size_t k = 0; k < p.Keep; ++k)
            if (!SameBytes(store->Read(first + k), p.Files[k].Bytes)) {
                changed[first + k].push_back({&p, k});
                same = false;
            }
        if (same) continue;
        if (!writable)
            RefuseAt(json, where,
                     "los archivos deben ser las muestras del slot tal como están: " +
                         store->WhyNotWritable() + "; aquí solo se pueden cambiar los detalles");
        if (p.Files.size() > count) {
            // Added behind the record's last sample; a place inside another record's run
            // would split it.
            const std::int64_t at = std::int64_t(first + count);
            for (std::size_t j = 0; j < level.SoundDetails.size(); ++j) {
                const TR2_SoundDetail& o = level.SoundDetails[j];
                if (std::int32_t(j) != p.Record && SampleCount(o) > 0 && o.Sample < at &&
                    at < End(o))
                    RefuseAt(json, where,
                             "las muestras de este slot se solapan con las de la entrada " +
                                 std::to_string(j) +
                                 " del nivel: no se pueden agregar muestras detrás de ellas");
            }
        }
    }
    const auto users = SlotsUsingSamples(level, store->Count());
    for (auto& [sample, voters] : changed) {
        const ListedFile& chosen = voters.front().first->Files[voters.front().second];
        for (const auto& [p, k] : voters)
            if (!(p->Files[k].Bytes == chosen.Bytes))
                RefuseAt(json, *p->Files[k].Where,
                         "la muestra " + std::to_string(sample) + " la comparten los slots " +
                             std::to_string(voters.front().first->Slot) + " y " +
                             std::to_string(p->Slot) + ", y sus archivos " + chosen.Where->Value +
                             " y " + p->Files[k].Where->Value +
                             " son distintos: cambia solo uno o ponles el mismo archivo");
        for (const auto& [p, k] : voters) {
            p->Report.Replaced.push_back(p->Files[k].Where->Value);
            for (std::int32_t other : users[sample])
                if (other != p->Slot) AddUnique(p->Report.AlsoChanged, other);
        }
        voters.front().first->Replace.push_back({sample, voters.front().second});
    }

    // 4. The rule on every file that goes in, before anything changes.
    auto apply = [&](const ListedFile& f) {
        try {
            return Apply(rule, f.Bytes, f.Where->Value);
        } catch (const std::exception& e) {
            RefuseAt(json, *f.Where, e.what());
        }
    };
    std::vector<std::pair<std::size_t, Block>> replacements;
    for (SlotPlan& p : plans) {
        for (const auto& [sample, k] : p.Replace)
            replacements.emplace_back(sample, apply(p.Files[k]));
        if (!speaks(p)) continue;
        for (std::size_t k = p.Keep; k < p.Files.size(); ++k) {
            p.Add.push_back(apply(p.Files[k]));
            p.Report.Added.push_back(p.Files[k].Where->Value);
        }
    }

    // 5. The changes, on the side.
    TR2_Nivel work = SoundSetOf(level);
    auto ws = SamplesOf(work, sfx);
    for (auto& [sample, image] : replacements) ws->Replace(sample, std::move(image));
    for (SlotPlan& p : plans) {
        if (p.Record < 0 || !speaks(p)) continue;
        TR2_SoundDetail& d = work.SoundDetails[std::size_t(p.Record)];
        const Wanted w = WantedDetails(layout, d, *p.Entry);
        StoreDetails(layout, d, w);
        p.Report.Details = w.Report;
    }
    for (SlotPlan& p : plans) {  // fewer files than samples: the last ones go
        if (p.Record < 0 || !speaks(p) || !p.HasFiles) continue;
        TR2_SoundDetail& d = work.SoundDetails[std::size_t(p.Record)];
        const std::size_t count = std::size_t(SampleCount(d));
        if (p.Files.size() >= count) continue;
        const std::size_t first = std::size_t(d.Sample);
        d.Flags = static_cast<std::uint16_t>((d.Flags & ~FlagCountMask) | (p.Files.size() << 2));
        for (std::size_t i = first + count; i-- > first + p.Files.size();) {
            p.Report.Dropped++;
            if (!UsedByOther(work, i, std::size_t(p.Record))) {
                RemoveSample(work, *ws, i);
                p.Report.Removed++;
            }
        }
    }
    for (SlotPlan& p : plans) {  // more files than samples: added behind the last
        if (p.Record < 0 || p.Add.empty()) continue;
        TR2_SoundDetail& d = work.SoundDetails[std::size_t(p.Record)];
        const int count = SampleCount(d);
        try {
            InsertSamples(work, *ws, std::size_t(d.Sample + count), std::move(p.Add),
                          std::size_t(p.Record));
        } catch (const ESoundError& e) {
            RefuseAt(json, *p.Entry->Files, e.what());
        }
        TR2_SoundDetail& grown = work.SoundDetails[std::size_t(p.Record)];
        grown.Flags =
            static_cast<std::uint16_t>((grown.Flags & ~FlagCountMask) | (p.Files.size() << 2));
    }
    for (SlotPlan& p : plans) {  // slots without sound get a record of their own
        if (p.Record >= 0) continue;
        if (work.NumSoundDetails >= kMaxRecords || work.SoundDetails.size() != work.NumSoundDetails)
            RefuseAt(json, p.Entry->Slot, "el nivel ya tiene el máximo de entradas de sonido");
        TR2_SoundDetail d;
        d.Sample = static_cast<std::int16_t>(ws->Count());
        d.Flags = static_cast<std::uint16_t>(FlagUserDefined | (p.Add.size() << 2));
        const Wanted w = WantedDetails(layout, d, *p.Entry);
        StoreDetails(layout, d, w);
        try {
            InsertSamples(work, *ws, ws->Count(), std::move(p.Add), work.SoundDetails.size());
        } catch (const ESoundError& e) {
            RefuseAt(json, *p.Entry->Files, e.what());
        }
        SetSlotEntry(work, p.Slot, static_cast<std::int16_t>(work.NumSoundDetails));
        work.SoundDetails.push_back(d);
        work.NumSoundDetails++;
        p.Report.NewRecord = true;
        p.Report.Details = w.Report;
    }

    // 6. What was done, and the new sound set in place.
    ImportResult r;
    for (SlotPlan& p : plans) {
        if (!speaks(p)) continue;
        SlotImport& rep = p.Report;
        const bool any = rep.NewRecord || !rep.Details.empty() || !rep.Replaced.empty() ||
                         !rep.Added.empty() || rep.Dropped > 0;
        if (any && p.Record >= 0) {
            // Every slot that names the same record changes with it.
            for (std::size_t s = 0; s < std::size_t(slots); ++s)
                if (level.SoundMap[s] == p.Record && std::int32_t(s) != p.Slot)
                    AddUnique(rep.AlsoChanged, std::int32_t(s));
        }
        std::sort(rep.AlsoChanged.begin(), rep.AlsoChanged.end());
        if (any)
            r.Changed.push_back(rep);
        else
            r.Unchanged.push_back(p.Slot);
    }
    for (SlotPlan* p : sharers)
        if (std::find(r.Unchanged.begin(), r.Unchanged.end(), byRecord.at(p->Record)->Slot) !=
            r.Unchanged.end())
            r.Unchanged.push_back(p->Slot);
    std::sort(r.Unchanged.begin(), r.Unchanged.end());
    for (std::int32_t s = 0; s < slots; ++s)
        if (level.SoundMap[std::size_t(s)] != -1 && !seen.count(s)) r.NotListed.push_back(s);
    PutSoundSet(level, work);
    return r;
}
