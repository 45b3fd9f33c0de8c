#include "transfer/transfer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "platform/translate.h"
#include "tr_sonidos/sampleruns.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer/soundsjson.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw ESoundError(message);
}

template <typename T>
[[noreturn]] void RefuseAt(const std::string& json, const Placed<T>& where,
                           const std::string& what) {
    throw ESoundError(WhereText(json, where.Line, where.Key, what));
}

// Refuses a record whose samples run outside the store.
void RequireRange(const SampleStore& store, const TR2_SoundDetail& d, const std::string& who) {
    if (d.Sample < 0 || std::uint64_t(RunEnd(d)) > store.Count())
        Refuse(Format(Tr("transfer",
                         "%1 usa muestras que el nivel no tiene (de la %2 a la %3; el "
                         "nivel tiene %4)"),
                      who, d.Sample, RunEnd(d) - 1, store.Count()));
}

// Refuses a slot the level's file does not have; source: the level copied from (otherwise
// the one copied to).
void RequireSlot(const TR2_Nivel& l, std::int32_t slot, bool source) {
    if (slot < 0 || slot >= SlotsInFile(l))
        Refuse(Format(source ? Tr("transfer",
                                  "El slot %1 no existe en el nivel de origen (sus "
                                  "slots van de 0 a %2)")
                             : Tr("transfer",
                                  "El slot %1 no existe en el nivel de destino (sus "
                                  "slots van de 0 a %2)"),
                      slot, SlotsInFile(l) - 1));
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

// What stands in a folder's way, as the export's refusals say it.
std::string KindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::Regular:
            return Tr("transfer", "un archivo");
        case NodeKind::Folder:
            return Tr("transfer", "una carpeta");
        case NodeKind::Link:
            return Tr("transfer", "un enlace simbólico");
        case NodeKind::Fifo:
            return Tr("transfer", "una FIFO (tubería con nombre)");
        case NodeKind::CharDevice:
            return Tr("transfer", "un dispositivo de caracteres");
        case NodeKind::BlockDevice:
            return Tr("transfer", "un dispositivo de bloques");
        case NodeKind::Socket:
            return Tr("transfer", "un socket");
        case NodeKind::Missing:
            break;
    }
    return Tr("transfer", "otra cosa");
}

// Whether name is made of digits only (and at least one).
bool Digits(std::string_view name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first thing in the folder root that an export does not write (a path relative to
// root), or "" when it holds only what one writes: slot folders ("005" or "005_NAME")
// with sample files ("0.wav") in them, and temporary files an interrupted write left. So
// an export that failed half way, which leaves no sounds.json, can be done again.
std::string NotFromAnExport(const fs::path& root) {
    auto temporary = [](const fs::directory_entry& e, const std::string& name) {
        return IsTemporaryName(e.path().parent_path().string(), name) && e.is_regular_file() &&
               !e.is_symlink();
    };
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (temporary(*it, name)) continue;
        const std::string_view number = std::string_view(name).substr(0, name.find('_'));
        const bool slotFolder =
            !it->is_symlink() && it->is_directory() && number.size() >= 3 && Digits(number);
        if (!slotFolder) return name;
        for (fs::directory_iterator in(it->path(), ec); !ec && in != end; in.increment(ec)) {
            const std::string file = in->path().filename().string();
            const bool sample = file.size() > 4 && file.ends_with(".wav") &&
                                Digits(std::string_view(file).substr(0, file.size() - 4)) &&
                                in->is_regular_file() && !in->is_symlink();
            if (!sample && !temporary(*in, file)) return name + "/" + file;
        }
    }
    if (ec) RaiseOSError(ec.value());
    return {};
}

}  // namespace

CopyResult CopySlot(const TR2_Nivel& src, std::int32_t srcSlot, TR2_Nivel& dst,
                    std::int32_t dstSlot, const WavRule& rule, const TMainSfx* srcSfx,
                    TMainSfx* dstSfx) {
    const SoundLayout& layout = SoundLayoutOf(dst);
    if (layout.Kind == 0 || SoundLayoutOf(src).Kind == 0)
        Refuse(Tr("transfer", "Falta uno de los dos niveles"));
    if (!SoundsMoveBetween(SoundLayoutOf(src), layout))
        Refuse(Format(Tr("transfer",
                         "El nivel de origen es %1 y el de destino %2: solo se copian "
                         "sonidos entre niveles de la misma versión, o entre TR4 y TR5"),
                      SoundLayoutOf(src).Name, layout.Name));
    RequireSlot(src, srcSlot, true);
    RequireSlot(dst, dstSlot, false);
    const TR2_SoundDetail* from = SlotEntry(src, srcSlot);
    if (from == nullptr)
        Refuse(Format(Tr("transfer", "El slot %1 del nivel de origen está vacío"), srcSlot));
    const TR2_SoundDetail* to = SlotEntry(dst, dstSlot);

    CopyResult r;
    TR2_Nivel work = SoundSetOf(dst);
    auto store = SamplesOf(work, dstSfx);
    // Other slots that name the target's record keep it as it is: the target gets a record
    // of its own, appended.
    if (to != nullptr) {
        r.OldEntry = dst.SoundMap[static_cast<std::size_t>(dstSlot)];
        r.KeptBy = OtherSlotsOfRecord(dst, static_cast<std::size_t>(r.OldEntry), dstSlot);
    }
    const bool ownRecord = to == nullptr || !r.KeptBy.empty();
    if (!store->Writable()) Refuse(store->WhyNotWritable());

    auto srcStore = SamplesOf(src, srcSfx);
    if (std::string why = srcStore->WhyNotReadable(); !why.empty())
        Refuse(
            Format(Tr("transfer", "Las muestras del nivel de origen no se pueden leer: %1"), why));
    RequireRange(*srcStore, *from,
                 Format(Tr("transfer", "El slot %1 del nivel de origen"), srcSlot));
    const int count = SampleCount(*from);
    std::vector<NewSample> samples;
    for (int k = 0; k < count; ++k) {
        NewSample s = CopyOfSample(*srcStore, static_cast<std::size_t>(from->Sample + k));
        Block fitted = Apply(
            rule, s.Image,
            Format(Tr("transfer", "la muestra %1 del slot %2 del nivel de origen"), k, srcSlot));
        // A sample that goes in as it is keeps the decoded size its level records; a
        // converted one is a new image, as long as its bytes say.
        if (!(fitted == s.Image)) s.UncompressedSize.reset();
        s.Image = std::move(fitted);
        samples.push_back(std::move(s));
    }

    TR2_SoundDetail copy = *from;
    if (ownRecord) {
        const std::size_t at = store->Count();
        copy.Sample = static_cast<std::int16_t>(at);
        // The record first, so that a level with no room for one is refused before the
        // samples are copied in.
        r.Entry = static_cast<std::int32_t>(
            AppendRecord(work, dstSlot, copy, Tr("transfer", "El nivel de destino")));
        InsertSamples(work, *store, at, std::move(samples), std::size_t(r.Entry));
        r.NewRecord = true;
        r.FirstSample = at;
    } else {
        const auto e = static_cast<std::size_t>(r.OldEntry);
        RequireRange(*store, work.SoundDetails[e],
                     Format(Tr("transfer", "El slot %1 del nivel de destino"), dstSlot));
        const RunChange c = ReplaceRun(work, *store, e, std::move(samples));
        copy.Sample = work.SoundDetails[e].Sample;
        work.SoundDetails[e] = copy;
        r.Entry = r.OldEntry;
        r.FirstSample = c.First;
        r.Removed = c.Removed;
        r.Kept = c.Kept;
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

std::vector<CopyResult> CopySlots(const TR2_Nivel& src,
                                  const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs,
                                  TR2_Nivel& dst, const WavRule& rule, const TMainSfx* srcSfx,
                                  TMainSfx* dstSfx) {
    std::set<std::int32_t> targets;
    for (const auto& [from, to] : pairs)
        if (!targets.insert(to).second)
            Refuse(Format(Tr("transfer",
                             "El slot %1 del nivel de destino es el destino de más "
                             "de un slot: cada destino recibe uno solo"),
                          to));
    // On the side, so that a refused pair leaves dst as it was.
    TR2_Nivel work = SoundSetOf(dst);
    std::vector<CopyResult> results;
    for (const auto& [from, to] : pairs) {
        try {
            results.push_back(CopySlot(src, from, work, to, rule, srcSfx, dstSfx));
        } catch (const ESoundError& e) {
            if (pairs.size() == 1) throw;
            Refuse(Format(Tr("transfer", "Copia del slot %1 al slot %2: %3"), from, to, e.what()));
        }
    }
    PutSoundSet(dst, work);
    return results;
}

ExportResult ExportSounds(const TR2_Nivel& level, const std::vector<std::string>& names,
                          const std::string& dir, const TMainSfx* sfx) {
    const SoundLayout& layout = SoundLayoutOf(level);
    if (layout.Kind == 0) Refuse(Tr("transfer", "No hay ningún nivel abierto"));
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
        "su sonido. \"chance_in_game_percent\" es la probabilidad con que el juego lo toca (100: "
        "siempre) y \"mode\" cómo lo vuelve a tocar (normal, wait, rewind, loop); "
        "\"volume_in_game_percent\", \"range_blocks\" y \"speed\" dicen lo que el juego hace "
        "con los valores y no se leen al importar.";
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
        if (SampleCount(*d) > 0) {
            if (std::string why = store->WhyNotReadable(); !why.empty()) Refuse(why);
            RequireRange(*store, *d, Format(Tr("transfer", "El slot %1"), s));
        }
        SoundsFileSlot e;
        e.Slot.Value = s;
        e.Name = name;
        const GameSound game = GameSoundOf(layout, *d);
        e.VolumePercent = Given<std::int64_t>(VolumePercent(layout, *d));
        e.GameVolume = std::round(game.Gain * 1000) / 10;
        e.ChancePercent = Given<std::int64_t>(ChancePercent(layout, *d));
        e.GameChance = Given<std::int64_t>(GameChancePercent(layout, *d));
        if (layout.HasRadius) e.Radius = Given<std::int64_t>(d->Radius);
        e.RangeBlocks = game.RangeBlocks;
        if (layout.HasPitch) e.Pitch = Given<std::int64_t>(d->Pitch);
        if (layout.HasPitch) e.Speed = game.Speed;
        e.Mode = Given<std::string>(ModeWord(game.Mode));
        e.Loop = Given<bool>((d->Flags & FlagLoop) != 0);
        e.Radio = Given<bool>((d->Flags & FlagRadio) != 0);
        e.Variable = Given<bool>((d->Flags & FlagVariable) != 0);
        e.PitchFlag = Given<bool>((d->Flags & FlagPitch) != 0);
        e.NoPanning = Given<bool>(game.NoPanning);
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
    std::vector<std::string> written{SoundsJsonName};
    for (const Out& o : outs) written.push_back(o.Rel);
    std::error_code ec;
    if (fs::exists(root, ec)) {
        if (!fs::is_directory(root, ec))
            Refuse(Format(Tr("transfer", "No se puede exportar a %1: existe y no es una carpeta"),
                          dir));
        // What the export writes stays inside the folder, and replaces only regular files
        // that an earlier export wrote: a link, a FIFO or a device in the way stays.
        if (const InTheWay in = FirstInTheWay(dir, written); !in.Name.empty())
            Refuse(Format(in.Kind == NodeKind::Link
                              ? Tr("transfer",
                                   "No se puede exportar a %1: %2 es %3, y la "
                                   "exportación solo escribe dentro de la carpeta")
                              : Tr("transfer",
                                   "No se puede exportar a %1: %2 es %3, y la "
                                   "exportación solo escribe carpetas y archivos "
                                   "normales"),
                          dir, (root / in.Name).string(), KindName(in.Kind)));
        if (!fs::exists(fs::symlink_status(root / SoundsJsonName, ec))) {
            if (const std::string other = NotFromAnExport(root); !other.empty())
                Refuse(Format(Tr("transfer",
                                 "No se puede exportar a %1: la carpeta no está vacía y "
                                 "no tiene %2 (%3 no es de una exportación; elige una "
                                 "carpeta nueva o vacía)"),
                              dir, SoundsJsonName, (root / other).string()));
        }
    }
    // Disk errors name the file.
    auto named = [](const std::string& path, auto step) {
        try {
            step();
        } catch (const EInOutError& e) {
            throw EInOutError(e.ErrorCode, path + ": " + e.what());
        }
    };
    auto write = [&](const std::string& rel, std::span<const std::uint8_t> bytes) {
        named((root / rel).string(), [&] { ReplaceFileInside(dir, rel, {&bytes, 1}); });
    };
    named(dir, [&] {
        if (fs::create_directories(root, ec); ec) RaiseOSError(ec.value());
    });
    // An earlier export's sounds.json goes first: beside files this export has half
    // rewritten it would describe samples that are no longer there. The folder, holding
    // only what an export writes, can take the export again.
    named((root / SoundsJsonName).string(), [&] {
        if (fs::symlink_status(root / SoundsJsonName, ec).type() == fs::file_type::regular &&
            !fs::remove(root / SoundsJsonName, ec) && ec)
            RaiseOSError(ec.value());
    });
    for (const Out& o : outs) {
        write(o.Rel, o.Bytes);
        r.Files++;
    }
    // Last, so that an export cut short is not taken for a whole one.
    const std::string text = SoundsFileText(file);
    write(SoundsJsonName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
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
    std::vector<NewSample> Add;                                // samples to add behind them
};

// The file a path in "files" names, inside root; refuses paths that leave it.
fs::path InsideFolder(const std::string& json, const fs::path& root,
                      const Placed<std::string>& rel) {
    if (rel.Value.empty()) RefuseAt(json, rel, Tr("transfer", "la ruta está vacía"));
    // A NUL would cut the name short where the system reads it, after the checks below.
    if (std::any_of(rel.Value.begin(), rel.Value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        RefuseAt(json, rel, Tr("transfer", "la ruta tiene caracteres de control"));
    const fs::path p(rel.Value);
    if (p.has_root_path())
        RefuseAt(json, rel, Tr("transfer", "la ruta debe ser relativa a la carpeta, no absoluta"));
    for (const fs::path& part : p)
        if (part == "..")
            RefuseAt(json, rel, Tr("transfer", "la ruta no puede salir de la carpeta (\"..\")"));
    const fs::path full = root / p;
    std::error_code e1, e2;
    const fs::path realRoot = fs::canonical(root, e1);
    const fs::path real = fs::weakly_canonical(full, e2);
    if (!e1 && !e2) {
        auto [a, b] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
        if (a != realRoot.end())
            RefuseAt(json, rel,
                     Tr("transfer", "la ruta lleva fuera de la carpeta (por un enlace)"));
    }
    return full;
}

bool SameBytes(std::span<const std::uint8_t> a, const Block& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Whether a file of the folder is the sample in its place: byte for byte, or once
// converted to the level's format (an earlier import converted it).
bool SameSample(std::span<const std::uint8_t> stored, const ListedFile& f, const std::string& json,
                const WavConversion& conversion) {
    if (SameBytes(stored, f.Bytes)) return true;
    if (!conversion) return false;
    std::optional<Block> converted;
    try {
        converted = conversion(f.Bytes);
    } catch (const std::exception& e) {
        RefuseAt(json, *f.Where, e.what());
    }
    return converted && SameBytes(stored, *converted);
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
            w.Report.push_back({field, std::to_string(now), std::to_string(*into)});
        }
    };
    number("volume_percent", s.VolumePercent, VolumePercent(layout, d), w.Changes.VolumePercent);
    number("chance_percent", s.ChancePercent, ChancePercent(layout, d), w.Changes.ChancePercent);
    number("chance_in_game_percent", s.GameChance, GameChancePercent(layout, d),
           w.Changes.GameChance);
    if (layout.HasRadius) number("radius", s.Radius, d.Radius, w.Changes.Radius);
    if (layout.HasPitch) number("pitch", s.Pitch, d.Pitch, w.Pitch);
    if (s.Mode && s.Mode->Value != ModeWord(ModeOf(layout, d))) {
        w.Changes.Mode = ModeFromWord(s.Mode->Value);  // CheckValues took only known words
        w.Report.push_back({"mode", ModeWord(ModeOf(layout, d)), s.Mode->Value});
    }
    auto flag = [&w, &d](const char* field, const std::optional<Placed<bool>>& given,
                         std::uint16_t bit, std::optional<bool>& into) {
        const bool now = (d.Flags & bit) != 0;
        if (given && given->Value != now) {
            into = given->Value;
            w.Report.push_back({field, now ? "1" : "0", given->Value ? "1" : "0"});
        }
    };
    flag("flags.loop", s.Loop, FlagLoop, w.Changes.Loop);
    flag("flags.radio", s.Radio, FlagRadio, w.Changes.Radio);
    flag("flags.variable", s.Variable, FlagVariable, w.Changes.Variable);
    flag("flags.pitch", s.PitchFlag, FlagPitch, w.Changes.Pitch);
    flag("flags.no_panning", s.NoPanning, FlagNoPanning, w.Changes.NoPanning);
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
    check(s.GameChance, SoundField::GameChance, d ? GameChancePercent(layout, *d) : 100);
    check(s.Radius, SoundField::Radius, d ? d->Radius : 0);
    if (s.Mode && !(d != nullptr && s.Mode->Value == ModeWord(ModeOf(layout, *d)))) {
        const std::optional<PlayMode> mode = ModeFromWord(s.Mode->Value);
        if (!mode)
            RefuseAt(
                json, *s.Mode,
                Tr("transfer", "el modo debe ser \"normal\", \"wait\", \"rewind\" o \"loop\""));
        if (std::string refusal = ChangesRefusal(layout, {.Mode = mode}); !refusal.empty())
            RefuseAt(json, *s.Mode, refusal);
    }
    if (s.Pitch) {
        if (!layout.HasPitch)
            RefuseAt(json, *s.Pitch,
                     Format(Tr("transfer",
                               "Los niveles %1 no tienen byte de pitch: su volumen y "
                               "su chance son de 16 bits"),
                            layout.Name));
        if (s.Pitch->Value < 0 || s.Pitch->Value > 255)
            RefuseAt(json, *s.Pitch, Tr("transfer", "El valor de pitch debe estar entre 0 y 255"));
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
        !eq(x.Radio, y.Radio) || !eq(x.Variable, y.Variable) || !eq(x.PitchFlag, y.PitchFlag) ||
        !eq(x.GameChance, y.GameChance) || !eq(x.Mode, y.Mode) || !eq(x.NoPanning, y.NoPanning))
        return false;
    if (a.HasFiles != b.HasFiles || a.Files.size() != b.Files.size()) return false;
    for (std::size_t k = 0; k < a.Files.size(); ++k)
        if (!(a.Files[k].Bytes == b.Files[k].Bytes)) return false;
    return true;
}

void AddUnique(std::vector<std::int32_t>& to, std::int32_t slot) {
    if (std::find(to.begin(), to.end(), slot) == to.end()) to.push_back(slot);
}

// What an import will do, worked out from the folder before the level changes. The
// plans point into File and into each other, so a plan is filled where it stands.
struct ImportPlan {
    fs::path Root;
    std::string Json;
    SoundsFile File;
    const SoundLayout* Layout = nullptr;
    std::int32_t Slots = 0;
    std::unique_ptr<const SampleStore> Store;
    bool Writable = false;
    std::vector<SlotPlan> Plans;
    std::set<std::int64_t> Seen;                 // slots the file lists
    std::map<std::int32_t, SlotPlan*> ByRecord;  // the slot that speaks for each record
    std::vector<SlotPlan*> Sharers;              // the other slots of those records
    std::vector<std::pair<std::size_t, NewSample>> Replacements;  // by sample

    bool Speaks(const SlotPlan& p) const { return p.Record < 0 || ByRecord.at(p.Record) == &p; }
};

// Reads sounds.json and every file it names, and checks each slot against the level:
// nothing is changed, and any refusal names the file, line and key.
void ReadAndCheck(ImportPlan& plan, const TR2_Nivel& level, const std::string& dir,
                  const TMainSfx* sfx) {
    plan.Root = fs::path(dir);
    plan.Json = (plan.Root / SoundsJsonName).string();
    plan.File = ReadSoundsFile(plan.Json);
    const std::string& json = plan.Json;
    const SoundLayout& layout = SoundLayoutOf(level);
    plan.Layout = &layout;
    if (layout.Kind == 0) Refuse(Tr("transfer", "No hay ningún nivel abierto"));
    if (plan.File.Layout.Value != layout.Name)
        RefuseAt(json, plan.File.Layout,
                 Format(Tr("transfer", "la carpeta describe un nivel %1 y este nivel es %2"),
                        plan.File.Layout.Value, layout.Name));
    const std::int32_t slots = plan.Slots = SlotsInFile(level);
    plan.Store = SamplesOf(level, sfx);
    const SampleStore& store = *plan.Store;
    const bool writable = plan.Writable = store.Writable();

    std::vector<SlotPlan>& plans = plan.Plans;
    plans.reserve(plan.File.Slots.Value.size());
    for (const SoundsFileSlot& s : plan.File.Slots.Value) {
        SlotPlan p;
        p.Entry = &s;
        if (s.Slot.Value < 0 || s.Slot.Value >= slots)
            RefuseAt(json, s.Slot,
                     Format(Tr("transfer", "el slot %1 no existe en este nivel (0 a %2)"),
                            s.Slot.Value, slots - 1));
        if (!plan.Seen.insert(s.Slot.Value).second)
            RefuseAt(
                json, s.Slot,
                Format(Tr("transfer", "el slot %1 ya figura antes en la lista"), s.Slot.Value));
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
            // "files": [] says that the slot has no samples: true of a record whose sample
            // count is 0, which an export lists so; a slot with samples cannot lose them all.
            if (s.Files->Value.empty() && (d == nullptr || SampleCount(*d) != 0))
                RefuseAt(json, *s.Files,
                         Tr("transfer",
                            "un slot con sonido tiene al menos una muestra: \"files\" "
                            "no puede estar vacío (sin \"files\", las muestras del "
                            "slot quedan como están)"));
            if (s.Files->Value.size() > std::size_t(MaxSamplesPerEntry))
                RefuseAt(json, *s.Files,
                         Format(Tr("transfer", "un slot tiene como mucho %1 muestras"),
                                MaxSamplesPerEntry));
            for (const Placed<std::string>& rel : s.Files->Value) {
                const fs::path path = InsideFolder(json, plan.Root, rel);
                try {
                    p.Files.push_back({&rel, ReadFileWhole(path.string())});
                } catch (const EInOutError& e) {
                    RefuseAt(json, rel, path.string() + ": " + ReasonOf(e));
                }
            }
        }
        if (d == nullptr) {
            if (!writable)
                RefuseAt(json, s.Slot,
                         Format(Tr("transfer", "el slot %1 está vacío en el nivel, y %2"), p.Slot,
                                store.WhyNotWritable()));
            if (p.Files.empty())
                RefuseAt(json, s.Slot,
                         Format(Tr("transfer",
                                   "el slot %1 está vacío en el nivel: para darle "
                                   "sonido, nombra sus archivos en \"files\""),
                                p.Slot));
        }
        plans.push_back(std::move(p));
    }

    // Slots that share a record must ask the same of it; the first of them speaks for it.
    for (SlotPlan& p : plans) {
        if (p.Record < 0) continue;
        auto [it, first] = plan.ByRecord.emplace(p.Record, &p);
        if (first) continue;
        if (!SameRequest(*it->second, p))
            RefuseAt(json, p.Entry->Slot,
                     Format(Tr("transfer",
                               "los slots %1 y %2 usan la misma entrada de sonido, y la "
                               "carpeta les da detalles o archivos distintos"),
                            it->second->Slot, p.Slot));
        plan.Sharers.push_back(&p);
    }
}

// Works out what happens to the samples: the files compared with the samples in their
// places, the samples that change, grow or go, and the rule applied to every file that
// goes in. Still nothing is changed.
void PlanSamples(ImportPlan& plan, const TR2_Nivel& level, const WavRule& rule,
                 const WavConversion& conversion) {
    const std::string& json = plan.Json;
    const SampleStore& store = *plan.Store;
    std::map<std::size_t, std::vector<std::pair<SlotPlan*, std::size_t>>> changed;  // by sample
    for (SlotPlan& p : plan.Plans) {
        // No files: a record without samples that stays so. Its Sample names nothing.
        if (!plan.Speaks(p) || !p.HasFiles || p.Record < 0 || p.Files.empty()) continue;
        const TR2_SoundDetail& d = level.SoundDetails[std::size_t(p.Record)];
        const auto& where = *p.Entry->Files;
        if (std::string why = store.WhyNotReadable(); !why.empty()) RefuseAt(json, where, why);
        try {
            RequireRange(store, d, Format(Tr("transfer", "El slot %1"), p.Slot));
        } catch (const ESoundError& e) {
            RefuseAt(json, where, e.what());
        }
        const std::size_t count = std::size_t(SampleCount(d)), first = std::size_t(d.Sample);
        p.Keep = std::min(count, p.Files.size());
        bool same = p.Files.size() == count;
        for (std::size_t k = 0; k < p.Keep; ++k)
            if (!SameSample(store.Read(first + k), p.Files[k], json, conversion)) {
                changed[first + k].push_back({&p, k});
                same = false;
            }
        if (same) continue;
        if (!plan.Writable)
            RefuseAt(json, where,
                     Format(Tr("transfer",
                               "los archivos deben ser las muestras del slot tal como "
                               "están: %1; aquí solo se pueden cambiar los detalles"),
                            store.WhyNotWritable()));
        if (p.Files.size() > count) {
            // Added behind the record's last sample; a place inside another record's run
            // would split it.
            if (auto j = RunSplitAt(level, first + count, std::size_t(p.Record)))
                RefuseAt(json, where,
                         Format(Tr("transfer",
                                   "las muestras de este slot se solapan con las de la "
                                   "entrada %1 del nivel: no se pueden agregar "
                                   "muestras detrás de ellas"),
                                *j));
        }
    }
    const auto users = SlotsUsingSamples(level, store.Count());
    for (auto& [sample, voters] : changed) {
        const ListedFile& chosen = voters.front().first->Files[voters.front().second];
        for (const auto& [p, k] : voters)
            if (!(p->Files[k].Bytes == chosen.Bytes))
                RefuseAt(json, *p->Files[k].Where,
                         Format(Tr("transfer",
                                   "la muestra %1 la comparten los slots %2 y %3, y sus "
                                   "archivos %4 y %5 son distintos: cambia solo uno o "
                                   "ponles el mismo archivo"),
                                sample, voters.front().first->Slot, p->Slot, chosen.Where->Value,
                                p->Files[k].Where->Value));
        for (const auto& [p, k] : voters) {
            p->Report.Replaced.push_back(p->Files[k].Where->Value);
            for (std::int32_t other : users[sample])
                if (other != p->Slot) AddUnique(p->Report.AlsoChanged, other);
        }
        voters.front().first->Replace.push_back({sample, voters.front().second});
    }

    // The rule on every file that goes in, before anything changes. A file that is a
    // sample of the level (exported from another slot) keeps the decoded size the level
    // records for it; any other records its length.
    std::map<std::size_t, std::vector<std::size_t>> bySize;  // the level's samples
    if (plan.Writable)
        for (std::size_t i = 0; i < store.Count(); ++i) bySize[store.Read(i).size()].push_back(i);
    auto apply = [&](const ListedFile& f) {
        NewSample s;
        try {
            s.Image = Apply(rule, f.Bytes, f.Where->Value);
        } catch (const std::exception& e) {
            RefuseAt(json, *f.Where, e.what());
        }
        for (std::size_t i : bySize[s.Image.size()])
            if (SameBytes(store.Read(i), s.Image)) {
                s.UncompressedSize = store.UncompressedSize(i);
                break;
            }
        return s;
    };
    for (SlotPlan& p : plan.Plans) {
        for (const auto& [sample, k] : p.Replace)
            plan.Replacements.emplace_back(sample, apply(p.Files[k]));
        if (!plan.Speaks(p)) continue;
        for (std::size_t k = p.Keep; k < p.Files.size(); ++k) {
            p.Add.push_back(apply(p.Files[k]));
            p.Report.Added.push_back(p.Files[k].Where->Value);
        }
    }
}

// The planned changes made to a copy of the level's sound set, which is returned.
TR2_Nivel ApplyPlan(ImportPlan& plan, const TR2_Nivel& level, TMainSfx* sfx) {
    const std::string& json = plan.Json;
    const SoundLayout& layout = *plan.Layout;
    TR2_Nivel work = SoundSetOf(level);
    auto ws = SamplesOf(work, sfx);
    for (auto& [sample, replacement] : plan.Replacements) {
        ws->Replace(sample, std::move(replacement.Image));
        if (replacement.UncompressedSize)
            ws->SetUncompressedSize(sample, *replacement.UncompressedSize);
    }
    for (SlotPlan& p : plan.Plans) {
        if (p.Record < 0 || !plan.Speaks(p)) continue;
        TR2_SoundDetail& d = work.SoundDetails[std::size_t(p.Record)];
        const Wanted w = WantedDetails(layout, d, *p.Entry);
        StoreDetails(layout, d, w);
        p.Report.Details = w.Report;
    }
    for (SlotPlan& p : plan.Plans) {  // fewer files than samples: the last ones go
        if (p.Record < 0 || !plan.Speaks(p) || !p.HasFiles) continue;
        TR2_SoundDetail& d = work.SoundDetails[std::size_t(p.Record)];
        const std::size_t count = std::size_t(SampleCount(d));
        if (p.Files.size() >= count) continue;
        const std::size_t first = std::size_t(d.Sample);
        d.Flags = static_cast<std::uint16_t>((d.Flags & ~FlagCountMask) | (p.Files.size() << 2));
        for (std::size_t i = first + count; i-- > first + p.Files.size();) {
            p.Report.Dropped++;
            if (!UsedByOtherRecord(work, i, std::size_t(p.Record))) {
                RemoveSample(work, *ws, i);
                p.Report.Removed++;
            }
        }
    }
    for (SlotPlan& p : plan.Plans) {  // more files than samples: added behind the last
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
    for (SlotPlan& p : plan.Plans) {  // slots without sound get a record of their own
        if (p.Record >= 0) continue;
        if (work.NumSoundDetails >= MaxLevelRecords ||
            work.SoundDetails.size() != work.NumSoundDetails)
            RefuseAt(json, p.Entry->Slot,
                     Tr("transfer", "el nivel ya tiene el máximo de entradas de sonido"));
        // The values the file leaves out are those of a record the game plays.
        TR2_SoundDetail d = NewAudibleRecord(layout, static_cast<std::int16_t>(ws->Count()),
                                             static_cast<int>(p.Add.size()));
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
    return work;
}

// What the import did, slot by slot, told against the level as it was.
ImportResult ReportImport(ImportPlan& plan, const TR2_Nivel& level) {
    ImportResult r;
    for (SlotPlan& p : plan.Plans) {
        if (!plan.Speaks(p)) continue;
        SlotImport& rep = p.Report;
        const bool any = rep.NewRecord || !rep.Details.empty() || !rep.Replaced.empty() ||
                         !rep.Added.empty() || rep.Dropped > 0;
        if (any && p.Record >= 0) {
            // Every slot that names the same record changes with it.
            for (std::size_t s = 0; s < std::size_t(plan.Slots); ++s)
                if (level.SoundMap[s] == p.Record && std::int32_t(s) != p.Slot)
                    AddUnique(rep.AlsoChanged, std::int32_t(s));
        }
        std::sort(rep.AlsoChanged.begin(), rep.AlsoChanged.end());
        if (any)
            r.Changed.push_back(rep);
        else
            r.Unchanged.push_back(p.Slot);
    }
    for (SlotPlan* p : plan.Sharers)
        if (std::find(r.Unchanged.begin(), r.Unchanged.end(), plan.ByRecord.at(p->Record)->Slot) !=
            r.Unchanged.end())
            r.Unchanged.push_back(p->Slot);
    std::sort(r.Unchanged.begin(), r.Unchanged.end());
    for (std::int32_t s = 0; s < plan.Slots; ++s)
        if (level.SoundMap[std::size_t(s)] != -1 && !plan.Seen.count(s)) r.NotListed.push_back(s);
    return r;
}

}  // namespace

// In three phases: everything read and checked, then planned, before the level changes;
// the changes are made on a copy of the sound set that replaces the level's only whole.
ImportResult ImportSounds(TR2_Nivel& level, const std::string& dir, const WavRule& rule,
                          TMainSfx* sfx, const WavConversion& conversion) {
    ImportPlan plan;
    ReadAndCheck(plan, level, dir, sfx);
    PlanSamples(plan, level, rule, conversion);
    TR2_Nivel work = ApplyPlan(plan, level, sfx);
    ImportResult r = ReportImport(plan, level);
    PutSoundSet(level, work);
    return r;
}
