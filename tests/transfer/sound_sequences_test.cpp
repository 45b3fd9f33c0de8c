// Long random sequences of the sound operations (apply details, mute, add, replace,
// remove, copy from another level, import a folder) on fixture levels of every layout,
// each step mirrored on a small model of the sound set written here: slots, records and
// samples as plain lists, with its own idea of where samples go and which records move.
// After every step the level must agree with the model, and a refusal must leave the
// level exactly as it was; every few steps the level is saved, read back and compared
// again, the parts outside the sound set included. TR2 and TR3 levels change their samples
// through the MAIN.SFX beside them, which a save may only append to.
//
// A failing sequence is shrunk to a short list of steps that still fails, and printed with
// its seed. QUENVAR_MODEL_SEED and QUENVAR_MODEL_STEPS replay or lengthen a run;
// QUENVAR_MODEL_TRACE=1 prints every step as it runs (for a crash, which cannot be
// shrunk from inside).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/exceptions.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer/transfer.h"
#include "trformato/trformato.h"

namespace {

namespace fs = std::filesystem;
using Bytes = fx::Bytes;

// ---------------------------------------------------------------------------------------
// What the model knows of each layout, written down here rather than asked of the core.

struct ModelLayout {
    const char* Name;
    int Kind;
    bool Wide;    // volume and chance are 16-bit (the radius and pitch bytes are their high bytes)
    bool Radius;  // the radius byte is a field of its own
    bool Pitch;   // the pitch byte is a field of its own
    bool Writable;                                         // samples can go in and out
    bool InSfx() const { return Kind == 2 || Kind == 3; }  // in the MAIN.SFX beside the level
    bool Decoded;   // each sample records a decoded size beside its image
    int NewRadius;  // the radius byte of a record made for an empty slot (10 blocks)
};

constexpr ModelLayout kTR1{"TR1", 1, true, false, false, true, false, 0};
constexpr ModelLayout kTR2{"TR2", 2, true, false, false, true, false, 0};
constexpr ModelLayout kTR3{"TR3", 3, false, true, true, true, false, 10};
constexpr ModelLayout kTR4{"TR4", 4, false, true, true, true, true, 9};

constexpr int kMaxPerRecord = 63;
constexpr std::size_t kMaxIndex = 32767;  // samples and records are named by 15-bit indexes

// round(num / den), ties to the even neighbour.
long RoundHalfEven(long num, long den) {
    long q = num / den, r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1))) ++q;
    return q;
}

// ---------------------------------------------------------------------------------------
// The model.

struct MRecord {
    int Sample = 0;
    std::uint8_t Vol = 0, Rad = 0, Chance = 0, Pitch = 0;
    std::uint16_t Flags = 0;
    int Count() const { return (Flags >> 2) & 0x3F; }
    void SetCount(int n) { Flags = static_cast<std::uint16_t>((Flags & ~0x00FC) | (n << 2)); }
    int End() const { return Sample + Count(); }
    bool Holds(int i) const { return Count() > 0 && Sample <= i && i < End(); }
    // A sample put in at `at` would fall strictly inside this run.
    bool SplitBy(int at) const { return Count() > 0 && Sample < at && at < End(); }
};

struct MSample {
    Bytes Image;
    std::uint32_t Decoded = 0;
};

// A detail edit: absent values stay.
struct Edit {
    std::optional<int> Vol, Chance, Radius, Pitch;
    std::optional<bool> Loop, Radio, Variable, PitchFlag;
};

struct ImportSlot {
    int Slot = 0;
    Edit Details;
    std::optional<std::vector<Bytes>> Files;
};

enum class Outcome { Done, Refused, Skipped };

struct Model {
    ModelLayout L;
    std::vector<int> Map;  // the slots the file has
    std::vector<MRecord> Recs;
    std::vector<MSample> Samples;

    int Volume(const MRecord& r) const { return L.Wide ? r.Vol | r.Rad << 8 : r.Vol; }
    int ChanceOf(const MRecord& r) const { return L.Wide ? r.Chance | r.Pitch << 8 : r.Chance; }
    int Shown(int stored) const {
        return static_cast<int>(L.Wide ? RoundHalfEven(stored * 100L, 32767)
                                       : RoundHalfEven(stored * 100L, 255));
    }
    int Stored(int percent) const {
        return static_cast<int>(L.Wide ? RoundHalfEven(percent * 32767L, 100) & 0xFFFF
                                       : RoundHalfEven(percent * 255L, 100) & 0xFF);
    }
    void SetVolume(MRecord& r, int v) const {
        r.Vol = static_cast<std::uint8_t>(v);
        if (L.Wide) r.Rad = static_cast<std::uint8_t>(v >> 8);
    }
    void SetChance(MRecord& r, int v) const {
        r.Chance = static_cast<std::uint8_t>(v);
        if (L.Wide) r.Pitch = static_cast<std::uint8_t>(v >> 8);
    }
    bool SlotInFile(int s) const { return s >= 0 && s < int(Map.size()); }
    int Size() const { return int(Samples.size()); }
    bool InStore(const MRecord& r) const { return r.Sample >= 0 && r.End() <= Size(); }

    bool HeldByOther(int i, int except) const {
        for (int j = 0; j < int(Recs.size()); ++j)
            if (j != except && Recs[j].Holds(i)) return true;
        return false;
    }
    bool SplitByOther(int at, int except) const {
        for (int j = 0; j < int(Recs.size()); ++j)
            if (j != except && Recs[j].SplitBy(at)) return true;
        return false;
    }
    std::vector<int> OtherSlotsOf(int rec, int slot) const {
        std::vector<int> out;
        for (int s = 0; s < int(Map.size()); ++s)
            if (s != slot && Map[s] == rec) out.push_back(s);
        return out;
    }
    // New samples at `at`: every record but `owner` whose run starts there or behind names
    // its samples that much higher.
    void Insert(int at, std::vector<MSample> news, int owner) {
        const int n = int(news.size());
        if (n == 0) return;
        for (int j = 0; j < int(Recs.size()); ++j)
            if (j != owner && Recs[j].Sample >= at) Recs[j].Sample += n;
        Samples.insert(Samples.begin() + at, news.begin(), news.end());
    }
    void Erase(int i) {
        for (MRecord& r : Recs)
            if (r.Sample > i) r.Sample--;
        Samples.erase(Samples.begin() + i);
    }
    int AppendRecord(int slot, const MRecord& r) {
        Recs.push_back(r);
        Map[slot] = int(Recs.size()) - 1;
        return int(Recs.size()) - 1;
    }
    // The first place at or behind `from` that lies strictly inside no other record's run.
    int FreePlace(int from, int owner) const {
        int p = from;
        while (SplitByOther(p, owner)) ++p;
        return p;
    }
    // Record e's run becomes `news`: its old samples that no other record holds leave the
    // level, and the new ones go where the old run began (or at the first place behind
    // that splits no other run).
    void ReplaceRun(int e, std::vector<MSample> news) {
        const int first = Recs[e].Sample, end = Recs[e].End();
        std::vector<int> gone;
        for (int i = first; i < end; ++i)
            if (!HeldByOther(i, e)) gone.push_back(i);
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) Erase(*it);
        const int at = FreePlace(first, e);
        Insert(at, std::move(news), e);
        Recs[e].Sample = at;
    }
    std::vector<MSample> RunOf(const MRecord& r) const {
        return {Samples.begin() + r.Sample, Samples.begin() + r.End()};
    }
    MSample FromFile(const Bytes& image) const {
        return {image, static_cast<std::uint32_t>(image.size())};
    }

    bool EditRefused(const Edit& e) const {
        if (e.Vol && (*e.Vol < 0 || *e.Vol > 100)) return true;
        if (e.Chance && (*e.Chance < 0 || *e.Chance > 100)) return true;
        if (e.Radius && (!L.Radius || *e.Radius < 0 || *e.Radius > 255)) return true;
        return false;
    }
    void ApplyFlags(MRecord& r, const Edit& e) const {
        auto set = [&r](const std::optional<bool>& on, std::uint16_t bit) {
            if (on) r.Flags = static_cast<std::uint16_t>(*on ? r.Flags | bit : r.Flags & ~bit);
        };
        set(e.Loop, 0x0001);
        set(e.Radio, 0x0002);
        set(e.Variable, 0x4000);
        set(e.PitchFlag, 0x2000);
    }

    Outcome Apply(int slot, const Edit& e) {
        if (!SlotInFile(slot) || Map[slot] < 0) return Outcome::Skipped;
        if (EditRefused(e)) return Outcome::Refused;
        MRecord& r = Recs[Map[slot]];
        if (e.Vol) SetVolume(r, Stored(*e.Vol));
        if (e.Chance) SetChance(r, Stored(*e.Chance));
        if (e.Radius) r.Rad = static_cast<std::uint8_t>(*e.Radius);
        ApplyFlags(r, e);
        return Outcome::Done;
    }

    // A record made for an empty slot: full volume, chance 0 (every time), 10 blocks.
    MRecord Audible() const {
        MRecord r;
        SetVolume(r, L.Wide ? 32767 : 255);
        if (L.Radius) r.Rad = static_cast<std::uint8_t>(L.NewRadius);
        return r;
    }

    Outcome Mute() {
        for (MRecord& r : Recs) SetVolume(r, 0);
        return Outcome::Done;
    }

    Outcome Add(int slot, const Bytes& image) {
        if (!L.Writable || !SlotInFile(slot)) return Outcome::Refused;
        if (Size() + 1 > int(kMaxIndex)) return Outcome::Refused;
        const int e = Map[slot];
        if (e < 0) {
            if (Recs.size() >= kMaxIndex) return Outcome::Refused;
            MRecord r = Audible();
            r.Sample = Size();
            r.Flags = 0x0404;
            Insert(Size(), {FromFile(image)}, int(Recs.size()));
            AppendRecord(slot, r);
            return Outcome::Done;
        }
        MRecord& r = Recs[e];
        if (!InStore(r) || r.Count() >= kMaxPerRecord || SplitByOther(r.End(), e))
            return Outcome::Refused;
        const int count = r.Count();
        Insert(r.End(), {FromFile(image)}, e);
        Recs[e].Flags = static_cast<std::uint16_t>((Recs[e].Flags & 0xFE03) | ((count + 1) << 2));
        return Outcome::Done;
    }

    Outcome Replace(int index, const Bytes& image) {
        if (!L.Writable || index < 0 || index >= Size()) return Outcome::Refused;
        Samples[index] = FromFile(image);
        return Outcome::Done;
    }

    Outcome Remove(int slot, int place) {
        if (!L.Writable || !SlotInFile(slot) || Map[slot] < 0) return Outcome::Refused;
        const int e = Map[slot];
        const MRecord r = Recs[e];
        const int count = r.Count();
        if (!InStore(r) || place < 0 || place >= count || count == 1) return Outcome::Refused;
        const bool edge = place == 0 || place == count - 1;
        std::vector<MSample> rest = RunOf(r);
        rest.erase(rest.begin() + place);
        MRecord left = r;
        left.SetCount(count - 1);
        if (place == 0) left.Sample++;
        const int i = r.Sample + place;
        if (!OtherSlotsOf(e, slot).empty()) {
            // The other slots keep the record; this one gets a record of its own.
            if (Recs.size() >= kMaxIndex) return Outcome::Refused;
            if (edge) {
                AppendRecord(slot, left);
            } else {
                left.Sample = Size();
                const int mine = AppendRecord(slot, left);
                Insert(left.Sample, std::move(rest), mine);
            }
        } else if (!HeldByOther(i, e)) {
            Erase(i);
            Recs[e].SetCount(count - 1);
        } else if (edge) {
            Recs[e] = left;
        } else {
            ReplaceRun(e, std::move(rest));
            Recs[e].SetCount(count - 1);
        }
        return Outcome::Done;
    }

    Outcome Copy(const Model& src, int srcSlot, int dstSlot) {
        if (src.L.Kind != L.Kind) return Outcome::Refused;
        if (!src.SlotInFile(srcSlot) || !SlotInFile(dstSlot)) return Outcome::Refused;
        if (src.Map[srcSlot] < 0) return Outcome::Refused;
        const MRecord from = src.Recs[src.Map[srcSlot]];
        const int to = Map[dstSlot];
        const bool own = to < 0 || !OtherSlotsOf(to, dstSlot).empty();
        if (own && Recs.size() >= kMaxIndex) return Outcome::Refused;
        if (!src.InStore(from)) return Outcome::Refused;
        std::vector<MSample> copies = src.RunOf(from);
        if (Size() + int(copies.size()) > int(kMaxIndex)) return Outcome::Refused;
        if (own) {
            MRecord d = from;
            d.Sample = Size();
            const int mine = AppendRecord(dstSlot, d);
            Insert(d.Sample, std::move(copies), mine);
        } else {
            if (!InStore(Recs[to])) return Outcome::Refused;
            ReplaceRun(to, std::move(copies));
            const int at = Recs[to].Sample;
            Recs[to] = from;
            Recs[to].Sample = at;
        }
        return Outcome::Done;
    }

    // What a folder's sounds.json makes of the level (the files already read).
    Outcome Import(const std::vector<ImportSlot>& list) {
        // 1. Every slot checked on its own.
        std::set<int> seen;
        for (const ImportSlot& s : list) {
            if (!SlotInFile(s.Slot) || !seen.insert(s.Slot).second) return Outcome::Refused;
            const int e = Map[s.Slot];
            const Edit& d = s.Details;
            const MRecord* r = e >= 0 ? &Recs[e] : nullptr;
            auto percentOk = [&](const std::optional<int>& v, int now) {
                return !v || (r && *v == Shown(now)) || (*v >= 0 && *v <= 100);
            };
            if (!percentOk(d.Vol, r ? Volume(*r) : 0) || !percentOk(d.Chance, r ? ChanceOf(*r) : 0))
                return Outcome::Refused;
            if (d.Radius &&
                (!L.Radius || (!(r && *d.Radius == r->Rad) && (*d.Radius < 0 || *d.Radius > 255))))
                return Outcome::Refused;
            if (d.Pitch && (!L.Pitch || *d.Pitch < 0 || *d.Pitch > 255)) return Outcome::Refused;
            if (s.Files && (s.Files->empty() || int(s.Files->size()) > kMaxPerRecord))
                return Outcome::Refused;
            if (e < 0 && (!L.Writable || !s.Files)) return Outcome::Refused;
        }
        // 2. Slots that share a record must ask the same of it; the first one speaks.
        auto same = [](const ImportSlot& a, const ImportSlot& b) {
            const Edit &x = a.Details, &y = b.Details;
            return x.Vol == y.Vol && x.Chance == y.Chance && x.Radius == y.Radius &&
                   x.Pitch == y.Pitch && x.Loop == y.Loop && x.Radio == y.Radio &&
                   x.Variable == y.Variable && x.PitchFlag == y.PitchFlag && a.Files == b.Files;
        };
        std::map<int, const ImportSlot*> speaker;  // by record
        for (const ImportSlot& s : list) {
            const int e = Map[s.Slot];
            if (e < 0) continue;
            auto [it, first] = speaker.emplace(e, &s);
            if (!first && !same(*it->second, s)) return Outcome::Refused;
        }
        // 3. Files against the samples in their places.
        std::map<int, std::vector<const Bytes*>> votes;  // by sample
        for (const auto& [e, s] : speaker) {
            if (!s->Files) continue;
            const MRecord& r = Recs[e];
            const std::vector<Bytes>& files = *s->Files;
            bool unchanged = int(files.size()) == r.Count();
            for (int k = 0; k < std::min(r.Count(), int(files.size())); ++k)
                if (files[k] != Samples[r.Sample + k].Image) {
                    votes[r.Sample + k].push_back(&files[k]);
                    unchanged = false;
                }
            if (unchanged) continue;
            if (!L.Writable) return Outcome::Refused;
            if (int(files.size()) > r.Count() && SplitByOther(r.End(), e)) return Outcome::Refused;
        }
        for (const auto& [i, v] : votes)
            for (const Bytes* b : v)
                if (*b != *v.front()) return Outcome::Refused;

        // 4. The changes, on a copy.
        Model m = *this;
        // A file that is one of the level's samples keeps the decoded size recorded for it.
        auto incoming = [this](const Bytes& image) {
            for (const MSample& s : Samples)
                if (s.Image == image) return s;
            return FromFile(image);
        };
        for (const auto& [i, v] : votes) m.Samples[i] = incoming(*v.front());
        auto applyDetails = [&m](MRecord& r, const Edit& d) {
            if (d.Vol && *d.Vol != m.Shown(m.Volume(r))) m.SetVolume(r, m.Stored(*d.Vol));
            if (d.Chance && *d.Chance != m.Shown(m.ChanceOf(r)))
                m.SetChance(r, m.Stored(*d.Chance));
            if (m.L.Radius && d.Radius) r.Rad = static_cast<std::uint8_t>(*d.Radius);
            if (m.L.Pitch && d.Pitch) r.Pitch = static_cast<std::uint8_t>(*d.Pitch);
            m.ApplyFlags(r, d);
        };
        for (const auto& [e, s] : speaker) applyDetails(m.Recs[e], s->Details);
        // Fewer files: the record lets its last samples go, and those no record holds any
        // more leave the level.
        std::set<int> dropped;
        for (const auto& [e, s] : speaker) {
            if (!s->Files || int(s->Files->size()) >= m.Recs[e].Count()) continue;
            for (int i = m.Recs[e].Sample + int(s->Files->size()); i < m.Recs[e].End(); ++i)
                dropped.insert(i);
            m.Recs[e].SetCount(int(s->Files->size()));
        }
        for (auto it = dropped.rbegin(); it != dropped.rend(); ++it)
            if (!m.HeldByOther(*it, -1)) m.Erase(*it);
        // More files: added behind the record's last sample, in the order of the list.
        for (const ImportSlot& s : list) {
            const int e = Map[s.Slot];
            if (e < 0 || speaker.at(e) != &s || !s.Files) continue;
            MRecord& r = m.Recs[e];
            if (int(s.Files->size()) <= r.Count()) continue;
            if (m.SplitByOther(r.End(), e)) return Outcome::Refused;
            std::vector<MSample> news;
            for (std::size_t k = std::size_t(r.Count()); k < s.Files->size(); ++k)
                news.push_back(incoming((*s.Files)[k]));
            if (m.Size() + int(news.size()) > int(kMaxIndex)) return Outcome::Refused;
            const int n = int(s.Files->size());
            m.Insert(r.End(), std::move(news), e);
            m.Recs[e].SetCount(n);
        }
        // Empty slots get a record of their own, their samples at the end.
        for (const ImportSlot& s : list) {
            if (Map[s.Slot] >= 0) continue;
            if (m.Recs.size() >= kMaxIndex) return Outcome::Refused;
            MRecord r = m.Audible();
            r.Sample = m.Size();
            r.Flags = 0x0400;
            r.SetCount(int(s.Files->size()));
            applyDetails(r, s.Details);
            std::vector<MSample> news;
            for (const Bytes& f : *s.Files) news.push_back(incoming(f));
            if (m.Size() + int(news.size()) > int(kMaxIndex)) return Outcome::Refused;
            m.Insert(m.Size(), std::move(news), int(m.Recs.size()));
            m.AppendRecord(s.Slot, r);
        }
        *this = std::move(m);
        return Outcome::Done;
    }
};

// ---------------------------------------------------------------------------------------
// Fixture levels: the file's description, and the model read from that description (not
// from the level the reader makes of it).

struct Fixture {
    std::string Name;
    ModelLayout L;
    fx::Spec Spec;
    std::vector<Bytes> SfxImages;  // TR2/TR3: MAIN.SFX's images; the level's samples name them
};

Bytes WavFor(const ModelLayout& l, int id) {
    const int frames = 3 + id % 41;
    const auto seed = static_cast<std::uint8_t>(id / 41 + 1);
    return l.Kind == 1 ? fx::Wav8(frames, 11025, seed) : fx::Wav(frames, 22050, seed);
}

fx::Detail D(int sample, int count, std::uint8_t vol, std::uint8_t rad, std::uint8_t chance,
             std::uint8_t pitch, std::uint16_t flags) {
    return {static_cast<std::int16_t>(sample),
            vol,
            rad,
            chance,
            pitch,
            static_cast<std::uint16_t>(flags | (count << 2))};
}

// Shared by every layout: records out of sample order, one record that three slots share,
// a record whose one sample lies inside another record's run, a record no slot names and
// a sample no record names.
struct SoundSet {
    std::vector<std::int16_t> Map;
    std::vector<fx::Detail> Details;
    int Samples = 0;
};

SoundSet CommonSounds(int mapLength) {
    SoundSet s;
    s.Map.assign(std::size_t(mapLength), -1);
    s.Details = {
        D(0, 3, 200, 10, 255, 0, 0x0001 | 0x0100),  // 0: slots 0, 150, 153
        D(1, 1, 90, 0, 128, 3, 0x0002),             // 1: slot 1, inside record 0's run
        D(6, 2, 60, 30, 200, 0, 0x2000),            // 2: slot 5, behind record 3
        D(3, 3, 255, 255, 10, 7, 0x4000 | 0x0200),  // 3: slots 7 and 20
        D(8, 1, 5, 1, 1, 0, 0),                     // 4: no slot
        D(9, 2, 128, 64, 64, 1, 0x0400),            // 5: slot 60
        D(2, 2, 33, 3, 44, 4, 0x0003),              // 6: slots 30, 31; across records 0 and 3
        D(6, 2, 70, 0, 90, 9, 0x0800),              // 7: slot 40, the samples of record 2
    };
    s.Samples = 12;  // sample 11 no record names
    s.Map[0] = s.Map[150] = s.Map[153] = 0;
    s.Map[1] = 1;
    s.Map[5] = 2;
    s.Map[7] = s.Map[20] = 3;
    s.Map[60] = 5;
    s.Map[30] = s.Map[31] = 6;
    s.Map[40] = 7;
    return s;
}

Fixture WithSounds(std::string name, const ModelLayout& l, const SoundSet& s, int firstWav) {
    Fixture f{std::move(name), l, {}, {}};
    f.Spec.Kind = l.Kind;
    f.Spec.Textiles = 0;  // every save compresses the texture chunks again: keep them small
    f.Spec.Seed = static_cast<std::uint8_t>(firstWav + 3);
    f.Spec.SoundMap = s.Map;
    for (const fx::Detail& d : s.Details) f.Spec.Details.push_back(d);
    std::vector<Bytes> wavs;
    for (int i = 0; i < s.Samples; ++i) wavs.push_back(WavFor(l, firstWav + i));
    if (!l.InSfx()) {
        f.Spec.Samples = wavs;
    } else {
        // MAIN.SFX holds more images than the level names, in another order.
        f.SfxImages = wavs;
        f.SfxImages.push_back(WavFor(l, firstWav + 500));
        std::reverse(f.SfxImages.begin(), f.SfxImages.end());
        std::vector<std::uint32_t> indices;
        for (int i = 0; i < s.Samples; ++i) indices.push_back(std::uint32_t(s.Samples - i));
        f.Spec.SampleIndices = indices;
    }
    return f;
}

// TR1 and TR2 keep 16-bit volumes and chances; one volume lies above full scale.
SoundSet WideValues(SoundSet s) {
    s.Details[0].Volume = 0xFF, s.Details[0].Radius = 0xFF;  // 65535: shown as 200 %
    s.Details[2].Volume = 0xFF, s.Details[2].Radius = 0x7F;  // 32767: 100 %
    s.Details[3].Chance = 0x00, s.Details[3].Pitch = 0x40;
    for (fx::Detail& d : s.Details) d.Flags &= ~0x0400;  // none made by this program
    return s;
}

Fixture TR1Level() {
    SoundSet s = WideValues(CommonSounds(256));
    s.Map[255] = 2;
    return WithSounds("TR1", kTR1, s, 1);
}

Fixture TR2Level() {
    return WithSounds("TR2", kTR2, WideValues(CommonSounds(370)), 40);
}

Fixture TR3Level() {
    SoundSet s = CommonSounds(370);
    s.Map[369] = 4;
    return WithSounds("TR3", kTR3, s, 80);
}

// Compressed samples record a decoded size that differs from their image's.
void DecodedSizes(Fixture& f) {
    for (std::size_t i = 0; i < f.Spec.Samples.size(); ++i)
        f.Spec.UncompressedSizes.push_back(
            i % 3 == 2 ? std::uint32_t(f.Spec.Samples[i].size())
                       : std::uint32_t(f.Spec.Samples[i].size() * 4 - 40 + i));
}

Fixture TR4Level() {
    SoundSet s = CommonSounds(370);
    s.Map[369] = 5;
    Fixture f = WithSounds("TR4", kTR4, s, 120);
    DecodedSizes(f);
    return f;
}

// A level made with later community tools: an extension block after the samples, a map of
// 2048 slots, a record near the 63 samples a record can name, and one naming none.
Fixture TR4CommunityLevel() {
    SoundSet s = CommonSounds(2048);
    s.Map[400] = s.Map[1999] = 3;
    s.Map[2047] = 2;
    s.Map[1000] = std::int16_t(s.Details.size());
    s.Details.push_back(D(s.Samples, 61, 100, 20, 255, 0, 0));
    s.Samples += 61;
    s.Map[700] = std::int16_t(s.Details.size());
    s.Details.push_back(D(4, 0, 50, 5, 50, 0, 0));  // names no sample
    Fixture f = WithSounds("TR4_2048", kTR4, s, 200);
    f.Spec.SoundMapLength = 2048;
    f.Spec.ExtensionBlock = fx::NgBlock(5, 12, 4);
    DecodedSizes(f);
    return f;
}

// A level to copy sounds from: other samples and details, shared and overlapping runs.
Fixture SourceLevel(const ModelLayout& l) {
    SoundSet s;
    s.Map.assign(l.Kind == 1 ? 256 : 370, -1);
    s.Details = {D(0, 2, 11, 22, 33, 44, 0x0003), D(2, 1, 250, 0, 7, 0, 0x4000),
                 D(1, 2, 77, 88, 99, 1, 0x2001 | 0x0800)};
    s.Map[2] = s.Map[4] = 0;
    s.Map[3] = 1;
    s.Map[9] = 2;
    s.Samples = 4;
    Fixture f = WithSounds(std::string(l.Name) + " source", l, s, 900);
    if (l.Decoded) DecodedSizes(f);
    return f;
}

Model ModelOf(const Fixture& f) {
    Model m;
    m.L = f.L;
    const std::size_t slots = f.L.Kind == 1               ? 256
                              : f.Spec.SoundMapLength > 0 ? f.Spec.SoundMapLength
                                                          : 370;
    m.Map.assign(slots, -1);
    for (std::size_t s = 0; s < slots && s < f.Spec.SoundMap.size(); ++s)
        m.Map[s] = f.Spec.SoundMap[s];
    for (const fx::Detail& d : f.Spec.Details)
        m.Recs.push_back({d.Sample, d.Volume, d.Radius, d.Chance, d.Pitch, d.Flags});
    if (!f.L.InSfx()) {
        for (std::size_t i = 0; i < f.Spec.Samples.size(); ++i)
            m.Samples.push_back({f.Spec.Samples[i], i < f.Spec.UncompressedSizes.size()
                                                        ? f.Spec.UncompressedSizes[i]
                                                        : std::uint32_t(f.Spec.Samples[i].size())});
    } else {
        for (std::uint32_t image : *f.Spec.SampleIndices)
            m.Samples.push_back({f.SfxImages[image], 0});
    }
    return m;
}

// ---------------------------------------------------------------------------------------
// Comparing a level with the model, reading the level's fields directly.

std::string Diff(const TR2_Nivel& l, const Model& m, const TMainSfx& sfx) {
    std::ostringstream out;
    const bool tr1 = m.L.Kind == 1;
    if (l.FormatKind != m.L.Kind) out << "FormatKind " << l.FormatKind << "; ";
    if (tr1) {
        if (l.SoundMap.size() != 370) out << "SoundMap has " << l.SoundMap.size() << " entries; ";
    } else if (l.SoundMap.size() != m.Map.size()) {
        out << "SoundMap has " << l.SoundMap.size() << " entries, the model " << m.Map.size()
            << "; ";
    }
    for (std::size_t s = 0; s < m.Map.size() && s < l.SoundMap.size(); ++s) {
        if (l.SoundMap[s] != m.Map[s])
            out << "slot " << s << " names record " << l.SoundMap[s] << ", the model " << m.Map[s]
                << "; ";
        if (tr1 && l.SoundMapTR1[s] != m.Map[s])
            out << "SoundMapTR1[" << s << "] is " << l.SoundMapTR1[s] << "; ";
    }
    for (std::size_t s = m.Map.size(); s < l.SoundMap.size(); ++s)
        if (l.SoundMap[s] != -1)
            out << "slot " << s << " outside the file names " << l.SoundMap[s] << "; ";
    if (l.NumSoundDetails != l.SoundDetails.size() || l.SoundDetails.size() != m.Recs.size())
        out << "records: " << l.NumSoundDetails << "/" << l.SoundDetails.size() << ", the model "
            << m.Recs.size() << "; ";
    for (std::size_t j = 0; j < std::min(l.SoundDetails.size(), m.Recs.size()); ++j) {
        const TR2_SoundDetail& a = l.SoundDetails[j];
        const MRecord& b = m.Recs[j];
        if (a.Sample != b.Sample || a.Volume != b.Vol || a.Radius != b.Rad ||
            a.Chance != b.Chance || a.Pitch != b.Pitch || a.Flags != b.Flags)
            out << "record " << j << " is {" << a.Sample << " " << int(a.Volume) << " "
                << int(a.Radius) << " " << int(a.Chance) << " " << int(a.Pitch) << " 0x" << std::hex
                << a.Flags << std::dec << "}, the model {" << b.Sample << " " << int(b.Vol) << " "
                << int(b.Rad) << " " << int(b.Chance) << " " << int(b.Pitch) << " 0x" << std::hex
                << b.Flags << std::dec << "}; ";
    }
    std::vector<Bytes> images;
    if (m.L.Kind == 4) {
        if (l.NumSamples != l.Samples.size()) out << "NumSamples " << l.NumSamples << "; ";
        for (std::size_t i = 0; i < l.Samples.size(); ++i) {
            const TR4_Sample& s = l.Samples[i];
            images.emplace_back(s.Data.begin(), s.Data.end());
            if (s.CompressedSize != s.Data.size()) out << "sample " << i << " CompressedSize; ";
            if (i < m.Samples.size() && s.UncompressedSize != m.Samples[i].Decoded)
                out << "sample " << i << " UncompressedSize " << s.UncompressedSize
                    << ", the model " << m.Samples[i].Decoded << "; ";
        }
    } else if (tr1) {
        if (l.NumRawSampleBytes != l.RawSamples.size() ||
            std::size_t{l.NumSampleIndices} * 4 != l.SampleIndices.size()) {
            out << "RawSamples or SampleIndices sizes; ";
        } else {
            std::vector<std::size_t> at;
            for (std::size_t i = 0; i < l.NumSampleIndices; ++i) {
                const std::uint8_t* b = l.SampleIndices.data() + 4 * i;
                at.push_back(std::size_t(b[0]) | std::size_t(b[1]) << 8 | std::size_t(b[2]) << 16 |
                             std::size_t(b[3]) << 24);
            }
            at.push_back(l.RawSamples.size());
            for (std::size_t i = 0; i + 1 < at.size(); ++i) {
                if (at[i] > at[i + 1] || at[i + 1] > l.RawSamples.size()) {
                    out << "sample offsets out of order at " << i << "; ";
                    break;
                }
                images.emplace_back(l.RawSamples.data() + at[i], l.RawSamples.data() + at[i + 1]);
            }
            if (!at.empty() && l.NumSampleIndices > 0 && at[0] != 0)
                out << "first offset " << at[0] << "; ";
        }
    } else {
        // TR2/TR3: the level's list of numbers of MAIN.SFX's images.
        if (std::size_t{l.NumSampleIndices} * 4 != l.SampleIndices.size()) {
            out << "NumSampleIndices " << l.NumSampleIndices << "; ";
        } else {
            for (std::size_t i = 0; i < l.NumSampleIndices; ++i) {
                const std::uint8_t* b = l.SampleIndices.data() + 4 * i;
                const std::size_t n = std::size_t(b[0]) | std::size_t(b[1]) << 8 |
                                      std::size_t(b[2]) << 16 | std::size_t(b[3]) << 24;
                if (n >= sfx.Count()) {
                    out << "sample " << i << " names image " << n << " of " << sfx.Count() << "; ";
                    break;
                }
                images.emplace_back(sfx.Image(n).begin(), sfx.Image(n).end());
            }
        }
    }
    if (m.L.Writable) {
        if (images.size() != m.Samples.size())
            out << "the level has " << images.size() << " samples, the model " << m.Samples.size()
                << "; ";
        for (std::size_t i = 0; i < std::min(images.size(), m.Samples.size()); ++i)
            if (images[i] != m.Samples[i].Image)
                out << "sample " << i << " differs (" << images[i].size() << " bytes, the model "
                    << m.Samples[i].Image.size() << "); ";
    }
    return out.str();
}

// The level with its sound set taken from `sounds`, and the fields a save recomputes set
// as in `sounds`: what is left must be the level as first read.
TR2_Nivel OutsideSounds(TR2_Nivel l, const TR2_Nivel& sounds) {
    l.SoundMapTR1 = sounds.SoundMapTR1;
    l.SoundMap = sounds.SoundMap;
    l.NumSoundDetails = sounds.NumSoundDetails;
    l.SoundDetails = sounds.SoundDetails;
    l.NumSampleIndices = sounds.NumSampleIndices;
    l.SampleIndices = sounds.SampleIndices;
    l.NumRawSampleBytes = sounds.NumRawSampleBytes;
    l.RawSamples = sounds.RawSamples;
    l.NumSamples = sounds.NumSamples;
    l.Samples = sounds.Samples;
    for (TR4_Chunk TR2_Nivel::*c : {&TR2_Nivel::Textiles32Chunk, &TR2_Nivel::Textiles16Chunk,
                                    &TR2_Nivel::MiscTextilesChunk, &TR2_Nivel::GeometryChunk})
        (l.*c).CompressedSize = (sounds.*c).CompressedSize,
        (l.*c).UncompressedSize = (sounds.*c).UncompressedSize;
    return l;
}

// ---------------------------------------------------------------------------------------
// Steps: each is complete in itself (slots, places, indexes, WAV numbers), so that a
// shorter list of the same steps still means something when shrinking.

enum class Op { Apply, Mute, Add, Replace, Remove, Copy, Import, Save };

// A file of an import folder: one of the listed slot's samples (by place), a sample of
// the level (by index), or a WAV of its own.
struct FileRef {
    enum Kind { SlotSample, LevelSample, NewWav } What = NewWav;
    int N = 0;
};

struct ImportStep {
    int Slot = 0;
    Edit Details;
    std::optional<std::vector<FileRef>> Files;
};

struct Step {
    Op What = Op::Mute;
    int Slot = 0, Place = 0, Index = 0, Wav = 0;
    int Source = 0, SrcSlot = 0;  // Source: 0 the level itself as it is then, else sources[n-1]
    Edit Details;
    std::vector<ImportStep> Import;
};

std::string EditText(const Edit& e) {
    std::ostringstream o;
    auto num = [&o](const char* what, const std::optional<int>& v, const char* unit) {
        if (v) o << (o.tellp() > 0 ? ", " : "") << what << " " << *v << unit;
    };
    auto flag = [&o](const char* what, const std::optional<bool>& v) {
        if (v) o << (o.tellp() > 0 ? ", " : "") << what << (*v ? " on" : " off");
    };
    num("volume", e.Vol, " %");
    num("chance", e.Chance, " %");
    num("radius", e.Radius, "");
    num("pitch", e.Pitch, "");
    flag("loop", e.Loop);
    flag("radio", e.Radio);
    flag("variable", e.Variable);
    flag("pitch flag", e.PitchFlag);
    return o.str();
}

std::string StepText(const Step& s, const std::vector<Fixture>& sources) {
    std::ostringstream o;
    switch (s.What) {
        case Op::Apply:
            o << "apply to slot " << s.Slot << ": " << EditText(s.Details);
            break;
        case Op::Mute:
            o << "mute every sound";
            break;
        case Op::Add:
            o << "add wav#" << s.Wav << " to slot " << s.Slot;
            break;
        case Op::Replace:
            o << "replace sample " << s.Index << " with wav#" << s.Wav;
            break;
        case Op::Remove:
            o << "remove the sample at place " << s.Place << " of slot " << s.Slot;
            break;
        case Op::Copy:
            o << "copy slot " << s.SrcSlot << " of "
              << (s.Source == 0 ? "the level itself"
                                : "level '" + sources[std::size_t(s.Source - 1)].Name + "'")
              << " into slot " << s.Slot;
            break;
        case Op::Import:
            o << "import a folder:";
            for (const ImportStep& i : s.Import) {
                o << " [slot " << i.Slot;
                if (std::string d = EditText(i.Details); !d.empty()) o << ": " << d;
                if (i.Files) {
                    o << "; files";
                    for (const FileRef& f : *i.Files)
                        o << (f.What == FileRef::SlotSample    ? " its-sample-"
                              : f.What == FileRef::LevelSample ? " level-sample-"
                                                               : " wav#")
                          << f.N;
                    if (i.Files->empty()) o << " (none)";
                }
                o << "]";
            }
            break;
        case Op::Save:
            o << "save, read back and compare";
            break;
    }
    return o.str();
}

// An import's files as they are for the level in the state of model m.
std::vector<ImportSlot> Resolve(const Model& m, const std::vector<ImportStep>& in) {
    std::vector<ImportSlot> out;
    for (const ImportStep& s : in) {
        ImportSlot r{s.Slot, s.Details, std::nullopt};
        if (s.Files) {
            r.Files.emplace();
            const int e = m.SlotInFile(s.Slot) ? m.Map[s.Slot] : -1;
            for (const FileRef& f : *s.Files) {
                if (f.What == FileRef::SlotSample && e >= 0 && f.N < m.Recs[e].Count() &&
                    m.InStore(m.Recs[e]))
                    r.Files->push_back(m.Samples[std::size_t(m.Recs[e].Sample + f.N)].Image);
                else if (f.What == FileRef::LevelSample && !m.Samples.empty())
                    r.Files->push_back(m.Samples[std::size_t(f.N) % m.Samples.size()].Image);
                else
                    r.Files->push_back(WavFor(m.L, 7000 + f.N));
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Running a list of steps on a fresh level and model.

struct Failure {
    std::size_t Step = 0;
    std::string What;
};

bool Trace() {
    const char* t = std::getenv("QUENVAR_MODEL_TRACE");
    return t != nullptr && std::string(t) == "1";
}

class Runner {
  public:
    Runner(const Fixture& f, const std::vector<Fixture>& sources) : f_(f), sources_(sources) {}

    std::optional<Failure> Run(const std::vector<Step>& steps) {
        fx::TempDir dir;
        dir_ = &dir;
        const std::string path = dir / (f_.L.Kind == 4 ? "level.tr4" : "level.phd");
        fx::WriteFile(path, fx::Build(f_.Spec).Bytes);
        path_ = path;
        if (!f_.SfxImages.empty()) {
            fx::WriteFile(dir / "MAIN.SFX", fx::MainSfx(f_.SfxImages));
            sfx_ = TMainSfx::Load(dir / "MAIN.SFX");
        } else {
            sfx_ = TMainSfx();
        }
        level_ = TR2_Nivel();
        if (LoadLevel(level_, path) != LoadDone) return Failure{0, "the fixture did not load"};
        original_ = level_;
        model_ = ModelOf(f_);
        if (std::string d = Diff(level_, model_, sfx_); !d.empty())
            return Failure{0, "the level as read differs from its description: " + d};
        sourceLevels_.clear();
        sourceModels_.clear();
        sourceSfx_.clear();
        for (const Fixture& s : sources_) {
            const std::string p = dir / ("source" + std::to_string(sourceLevels_.size()));
            fx::WriteFile(p, fx::Build(s.Spec).Bytes);
            TR2_Nivel l;
            if (LoadLevel(l, p) != LoadDone) return Failure{0, "a source did not load"};
            sourceLevels_.push_back(std::move(l));
            sourceModels_.push_back(ModelOf(s));
            sourceSfx_.emplace_back();
            if (!s.SfxImages.empty()) {  // the source's own game
                fx::WriteFile(p + ".sfx", fx::MainSfx(s.SfxImages));
                sourceSfx_.back() = TMainSfx::Load(p + ".sfx");
            }
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (Trace())
                std::fprintf(stderr, "step %zu: %s\n", i, StepText(steps[i], sources_).c_str());
            if (std::optional<std::string> why = Do(steps[i])) return Failure{i, *why};
        }
        // MAIN.SFX is shared by every level of a game: images may only have been appended.
        if (!f_.SfxImages.empty()) {
            const Bytes was = fx::MainSfx(f_.SfxImages), now = fx::ReadFile(dir / "MAIN.SFX");
            if (now.size() < was.size() || !std::equal(was.begin(), was.end(), now.begin()))
                return Failure{steps.size(), "MAIN.SFX changed other than by appending"};
        }
        return std::nullopt;
    }

    // Steps the model expected to be done and to be refused, in the last run.
    int Done() const { return done_; }
    int Refused() const { return refused_; }
    // The same by operation (indexed by Op).
    const std::array<int, 8>& DoneBy() const { return doneBy_; }
    const std::array<int, 8>& RefusedBy() const { return refusedBy_; }

  private:
    // Writes the folder an import reads: sounds.json and the files it names.
    std::string WriteFolder(const std::vector<ImportSlot>& slots) {
        const std::string folder = *dir_ / ("import" + std::to_string(imports_++));
        fs::create_directories(folder + "/wav");
        nlohmann::ordered_json j;
        j["layout"] = f_.L.Name;
        j["slots"] = nlohmann::ordered_json::array();
        int n = 0;
        for (const ImportSlot& s : slots) {
            nlohmann::ordered_json e;
            e["slot"] = s.Slot;
            const Edit& d = s.Details;
            if (d.Vol) e["volume_percent"] = *d.Vol;
            if (d.Chance) e["chance_percent"] = *d.Chance;
            if (d.Radius) e["radius"] = *d.Radius;
            if (d.Pitch) e["pitch"] = *d.Pitch;
            nlohmann::ordered_json flags = nlohmann::ordered_json::object();
            if (d.Loop) flags["loop"] = *d.Loop;
            if (d.Radio) flags["radio"] = *d.Radio;
            if (d.Variable) flags["variable"] = *d.Variable;
            if (d.PitchFlag) flags["pitch"] = *d.PitchFlag;
            if (!flags.empty()) e["flags"] = flags;
            if (s.Files) {
                e["files"] = nlohmann::ordered_json::array();
                for (const Bytes& b : *s.Files) {
                    const std::string rel = "wav/" + std::to_string(n++) + ".wav";
                    fx::WriteFile(folder + "/" + rel, b);
                    e["files"].push_back(rel);
                }
            }
            j["slots"].push_back(e);
        }
        const std::string text = j.dump(2);
        fx::WriteFile(folder + "/sounds.json", Bytes(text.begin(), text.end()));
        return folder;
    }

    // Runs one step on the level and the model; the reason when they disagree.
    std::optional<std::string> Do(const Step& s) {
        if (s.What == Op::Save) return SaveAndCompare();
        Model m = model_;
        const TR2_Nivel before = level_;
        Outcome expected = Outcome::Done;
        std::function<void()> act;
        switch (s.What) {
            case Op::Apply:
                expected = m.Apply(s.Slot, s.Details);
                act = [&] {
                    DetailChanges c;
                    c.VolumePercent = s.Details.Vol;
                    c.ChancePercent = s.Details.Chance;
                    c.Radius = s.Details.Radius;
                    c.Loop = s.Details.Loop;
                    c.Radio = s.Details.Radio;
                    c.Variable = s.Details.Variable;
                    c.Pitch = s.Details.PitchFlag;
                    ApplyDetailChanges(
                        SoundLayoutOf(level_),
                        level_.SoundDetails[std::size_t(level_.SoundMap[std::size_t(s.Slot)])], c);
                };
                break;
            case Op::Mute:
                expected = m.Mute();
                act = [&] { SilenceAll(level_); };
                break;
            case Op::Add: {
                const Bytes wav = WavFor(f_.L, s.Wav);
                expected = m.Add(s.Slot, wav);
                act = [&, wav] {
                    AddWavToSlot(level_, s.Slot, Block(wav.data(), wav.size()), &sfx_);
                };
                break;
            }
            case Op::Replace: {
                const Bytes wav = WavFor(f_.L, s.Wav);
                expected = m.Replace(s.Index, wav);
                act = [&, wav] {
                    ReplaceSample(level_, Block(wav.data(), wav.size()), s.Index, &sfx_);
                };
                break;
            }
            case Op::Remove:
                expected = m.Remove(s.Slot, s.Place);
                act = [&] { RemoveSampleFromSlot(level_, s.Slot, s.Place, &sfx_); };
                break;
            case Op::Copy: {
                // The level itself is copied as it is before the step, as another window would
                // hold it.
                auto srcLevel = std::make_shared<TR2_Nivel>(
                    s.Source == 0 ? level_ : sourceLevels_[std::size_t(s.Source - 1)]);
                const Model srcModel =
                    s.Source == 0 ? model_ : sourceModels_[std::size_t(s.Source - 1)];
                expected = m.Copy(srcModel, s.SrcSlot, s.Slot);
                const TMainSfx* srcSfx =
                    s.Source == 0 ? &sfx_ : &sourceSfx_[std::size_t(s.Source - 1)];
                act = [&, srcLevel, srcSfx] {
                    CopySlot(*srcLevel, s.SrcSlot, level_, s.Slot, {}, srcSfx, &sfx_);
                };
                break;
            }
            case Op::Import: {
                const std::vector<ImportSlot> slots = Resolve(model_, s.Import);
                expected = m.Import(slots);
                const std::string folder = WriteFolder(slots);
                act = [&, folder] { ImportSounds(level_, folder, {}, &sfx_); };
                break;
            }
            case Op::Save:
                break;
        }
        if (expected == Outcome::Skipped) return std::nullopt;
        (expected == Outcome::Done ? done_ : refused_)++;
        (expected == Outcome::Done ? doneBy_ : refusedBy_)[std::size_t(s.What)]++;
        std::string refusal;
        try {
            act();
        } catch (const ESoundError& e) {
            refusal = e.what();
            if (refusal.empty()) refusal = "(a refusal without a message)";
        } catch (const std::exception& e) {
            return std::string("the core raised something other than a refusal: ") + e.what();
        }
        if (!refusal.empty()) {
            if (!(level_ == before))
                return "the core refused (" + refusal + ") but changed the level";
            if (expected == Outcome::Done)
                return "the core refused (" + refusal + "); the model expected it to be done";
            return std::nullopt;
        }
        if (expected == Outcome::Refused) {
            std::string d = Diff(level_, model_, sfx_);
            return "the core did what the model expected it to refuse" +
                   (d.empty() ? std::string(" (and changed nothing)") : ": " + d);
        }
        model_ = std::move(m);
        if (std::string d = Diff(level_, model_, sfx_); !d.empty()) return d;
        return std::nullopt;
    }

    std::optional<std::string> SaveAndCompare() {
        const std::string saved = *dir_ / (f_.L.Kind == 4 ? "saved.tr4" : "saved.phd");
        try {
            SaveLevelWithSfx(level_, sfx_, saved);
        } catch (const std::exception& e) {
            return std::string("the save failed: ") + e.what();
        }
        TR2_Nivel again;
        TMainSfx againSfx;  // TR2/TR3: MAIN.SFX as the save left it on disk
        try {
            if (LoadLevelWithSfx(again, againSfx, saved) != LoadDone || again.FormatKind == 0)
                return std::string("the saved level was refused");
        } catch (const std::exception& e) {
            return std::string("the saved level did not load: ") + e.what();
        }
        if (f_.L.InSfx() && !againSfx.Loaded())
            return "the saved MAIN.SFX did not load: " + againSfx.Problem();
        if (std::string d = Diff(again, model_, againSfx); !d.empty())
            return "after reading back: " + d;
        if (!(OutsideSounds(again, original_) == original_))
            return std::string("after reading back, a part outside the sound set changed");
        level_ = std::move(again);
        sfx_ = std::move(againSfx);
        return std::nullopt;
    }

    const Fixture& f_;
    const std::vector<Fixture>& sources_;
    const fx::TempDir* dir_ = nullptr;
    std::string path_;
    TMainSfx sfx_;
    TR2_Nivel level_, original_;
    Model model_;
    std::vector<TR2_Nivel> sourceLevels_;
    std::vector<Model> sourceModels_;
    std::vector<TMainSfx> sourceSfx_;
    int imports_ = 0;
    int done_ = 0, refused_ = 0;
    std::array<int, 8> doneBy_{}, refusedBy_{};
};

// ---------------------------------------------------------------------------------------
// Random steps, made with the model's state in view so that most of them do something.

class Generator {
  public:
    Generator(std::uint64_t seed, const Fixture& f, const std::vector<Fixture>& sources)
        : rng_(seed), f_(f), sources_(sources), model_(ModelOf(f)) {
        // A few empty slots to give sound to, so that the level does not spread over all
        // of a long map.
        for (int k = 0; k < 6; ++k) empties_.push_back(Pick(int(model_.Map.size())));
    }

    std::vector<Step> Make(std::size_t count) {
        std::vector<Step> steps;
        int untilSave = 1 + Pick(10);
        while (steps.size() < count) {
            Step s;
            if (--untilSave == 0)
                s.What = Op::Save;
            else
                s = Next();
            if (s.What == Op::Save) untilSave = 1 + Pick(10);
            steps.push_back(s);
            // Follow the model along; the core plays no part here.
            Follow(s);
        }
        return steps;
    }

  private:
    int Pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Pick(100) < percent; }

    std::vector<int> SlotsWithSound() const {
        std::vector<int> out;
        for (int s = 0; s < int(model_.Map.size()); ++s)
            if (model_.Map[s] >= 0) out.push_back(s);
        return out;
    }
    int AnySlot() {
        if (Chance(3)) {  // outside the map, or past a TR1 file's 256 slots
            const int outside[] = {-1, int(model_.Map.size()), 300, 369, 32767};
            return outside[Pick(5)];
        }
        // Empty slots can take sound only where samples can go in.
        if (Chance(f_.L.Writable ? 20 : 4))
            return empties_[std::size_t(Pick(int(empties_.size())))];
        std::vector<int> used = SlotsWithSound();
        return used.empty() ? empties_.front() : used[std::size_t(Pick(int(used.size())))];
    }
    int NewWav() { return 1 + Pick(3000); }

    Edit RandomEdit(bool forImport) {
        Edit e;
        auto percent = [&]() {
            return Chance(4) ? (Chance(50) ? -1 - Pick(5) : 101 + Pick(150)) : Pick(101);
        };
        if (Chance(50)) e.Vol = percent();
        if (Chance(40)) e.Chance = percent();
        if ((f_.L.Radius && Chance(40)) || Chance(3))
            e.Radius = Chance(4) ? 256 + Pick(9) : Pick(256);
        if (forImport && ((f_.L.Pitch && Chance(30)) || Chance(3)))
            e.Pitch = Chance(4) ? 256 : Pick(256);
        if (Chance(30)) e.Loop = Chance(50);
        if (Chance(30)) e.Radio = Chance(50);
        if (Chance(30)) e.Variable = Chance(50);
        if (Chance(30)) e.PitchFlag = Chance(50);
        return e;
    }

    Step Next() {
        const bool w = f_.L.Writable;
        // Weights: apply, mute, add, replace, remove, copy, import.
        const int weights[] = {14, 2, w ? 18 : 3, w ? 12 : 2, w ? 18 : 2, 18, 16};
        int total = 0;
        for (int x : weights) total += x;
        int r = Pick(total), op = 0;
        while (r >= weights[op]) r -= weights[op++];
        Step s;
        s.What = static_cast<Op>(op);
        switch (s.What) {
            case Op::Apply:
                s.Slot = AnySlot();
                s.Details = RandomEdit(false);
                break;
            case Op::Mute:
                break;
            case Op::Add:
                s.Slot = Chance(15) ? HotSlot() : Chance(20) ? EntangledSlot() : AnySlot();
                s.Wav = NewWav();
                break;
            case Op::Replace:
                s.Index =
                    Chance(5) ? (Chance(50) ? -1 : model_.Size() + Pick(3)) : Pick(model_.Size());
                s.Wav = NewWav();
                break;
            case Op::Remove: {
                s.Slot = Chance(30) ? EntangledSlot() : AnySlot();
                const int e = model_.SlotInFile(s.Slot) ? model_.Map[s.Slot] : -1;
                const int count = e >= 0 ? model_.Recs[e].Count() : 1;
                s.Place = Chance(5) ? (Chance(50) ? -1 : count) : Pick(std::max(count, 1));
                break;
            }
            case Op::Copy: {
                // sources_: another level of the layout, one of another layout (refused), and
                // for TR4 the other length of map.
                s.Source = Chance(35)   ? 0
                           : Chance(5)  ? 2
                           : Chance(50) ? 1
                                        : 1 + Pick(int(sources_.size()));
                const Model& src = s.Source == 0 ? model_ : sources_model(s.Source);
                std::vector<int> used;
                for (int k = 0; k < int(src.Map.size()); ++k)
                    if (src.Map[k] >= 0) used.push_back(k);
                s.SrcSlot = used.empty() || Chance(3) ? Pick(int(src.Map.size()))
                                                      : used[std::size_t(Pick(int(used.size())))];
                s.Slot = AnySlot();
                break;
            }
            case Op::Import:
                s.Import = RandomImport();
                break;
            case Op::Save:
                break;
        }
        return s;
    }

    const Model& sources_model(int n) {
        while (sourceModels_.size() < sources_.size())
            sourceModels_.push_back(ModelOf(sources_[sourceModels_.size()]));
        return sourceModels_[std::size_t(n - 1)];
    }

    // A slot whose record shares samples with another record, or any slot when none does:
    // where samples are kept, copied or refused rather than simply moved.
    int EntangledSlot() {
        std::vector<int> found;
        for (int s = 0; s < int(model_.Map.size()); ++s) {
            const int e = model_.Map[s];
            if (e < 0) continue;
            const MRecord& r = model_.Recs[e];
            for (int i = r.Sample; i < r.End(); ++i)
                if (model_.HeldByOther(i, e)) {
                    found.push_back(s);
                    break;
                }
        }
        return found.empty() ? AnySlot() : found[std::size_t(Pick(int(found.size())))];
    }

    // A slot that gathers samples, to reach the most a record can hold.
    int HotSlot() {
        int best = -1, most = -1;
        for (int s = 0; s < int(model_.Map.size()); ++s)
            if (model_.Map[s] >= 0 && model_.Recs[model_.Map[s]].Count() > most)
                best = s, most = model_.Recs[model_.Map[s]].Count();
        return best < 0 ? AnySlot() : best;
    }

    std::vector<ImportStep> RandomImport() {
        std::vector<ImportStep> list;
        const int n = 1 + Pick(3);
        for (int k = 0; k < n; ++k) {
            ImportStep i;
            i.Slot = Chance(30) ? EntangledSlot() : AnySlot();
            const int e = model_.SlotInFile(i.Slot) ? model_.Map[i.Slot] : -1;
            // Now and then a slot that shares the record of one listed already, asked the
            // same (or, rarely, something else).
            if (!list.empty() && e >= 0 && Chance(30)) {
                const ImportStep& prev = list[std::size_t(Pick(int(list.size())))];
                std::vector<int> mates = model_.OtherSlotsOf(
                    model_.SlotInFile(prev.Slot) ? model_.Map[prev.Slot] : -2, prev.Slot);
                if (!mates.empty() && model_.SlotInFile(prev.Slot) && model_.Map[prev.Slot] >= 0) {
                    i = prev;
                    i.Slot = mates[std::size_t(Pick(int(mates.size())))];
                    if (Chance(20)) i.Details.Loop = !i.Details.Loop.value_or(false);
                    list.push_back(i);
                    continue;
                }
            }
            i.Details = RandomEdit(true);
            // The value the level shows, which is taken as no change even out of range.
            if (e >= 0 && Chance(15)) i.Details.Vol = model_.Shown(model_.Volume(model_.Recs[e]));
            if (e < 0 || Chance(60)) {
                std::vector<FileRef> files;
                const int count = e >= 0 ? model_.Recs[e].Count() : 0;
                for (int p = 0; p < count; ++p) files.push_back({FileRef::SlotSample, p});
                const bool canChange = f_.L.Writable || Chance(10);
                if (canChange && !files.empty() && Chance(40))
                    files[std::size_t(Pick(int(files.size())))] =
                        Chance(30) ? FileRef{FileRef::LevelSample, Pick(1000)}
                                   : FileRef{FileRef::NewWav, NewWav()};
                if (canChange && (files.empty() || Chance(30)))
                    for (int a = 1 + Pick(2); a > 0; --a)
                        files.push_back(Chance(25) ? FileRef{FileRef::LevelSample, Pick(1000)}
                                                   : FileRef{FileRef::NewWav, NewWav()});
                if (canChange && files.size() > 1 && Chance(35))
                    files.resize(1 + std::size_t(Pick(int(files.size()) - 1)));
                if (Chance(2)) files.clear();  // refused: a slot with sound has samples
                i.Files = files;
            }
            list.push_back(i);
        }
        if (Chance(2)) list.push_back(list.front());  // refused: a slot twice
        return list;
    }

    // Moves the generator's model along with a step, so that the next steps are made
    // for the level as it will be.
    void Follow(const Step& s) {
        switch (s.What) {
            case Op::Apply:
                model_.Apply(s.Slot, s.Details);
                break;
            case Op::Mute:
                model_.Mute();
                break;
            case Op::Add:
                model_.Add(s.Slot, WavFor(f_.L, s.Wav));
                break;
            case Op::Replace:
                model_.Replace(s.Index, WavFor(f_.L, s.Wav));
                break;
            case Op::Remove:
                model_.Remove(s.Slot, s.Place);
                break;
            case Op::Copy: {
                const Model src = s.Source == 0 ? model_ : sources_model(s.Source);
                model_.Copy(src, s.SrcSlot, s.Slot);
                break;
            }
            case Op::Import: {
                model_.Import(Resolve(model_, s.Import));
                break;
            }
            case Op::Save:
                break;
        }
    }

    std::mt19937_64 rng_;
    const Fixture& f_;
    const std::vector<Fixture>& sources_;
    Model model_;
    std::vector<Model> sourceModels_;
    std::vector<int> empties_;
};

// ---------------------------------------------------------------------------------------
// Shrinking: delta debugging over the list of steps.

std::vector<Step> Shrink(std::vector<Step> steps,
                         const std::function<bool(const std::vector<Step>&)>& fails) {
    std::size_t n = 2;
    while (steps.size() >= 2) {
        const std::size_t chunk = (steps.size() + n - 1) / n;
        bool reduced = false;
        for (std::size_t start = 0; start < steps.size(); start += chunk) {
            std::vector<Step> without(steps.begin(), steps.begin() + std::ptrdiff_t(start));
            without.insert(without.end(),
                           steps.begin() + std::ptrdiff_t(std::min(start + chunk, steps.size())),
                           steps.end());
            if (fails(without)) {
                steps = std::move(without);
                n = std::max<std::size_t>(n - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            if (n >= steps.size()) break;
            n = std::min(n * 2, steps.size());
        }
    }
    return steps;
}

// ---------------------------------------------------------------------------------------

std::size_t StepsPerLayout() {
    if (const char* s = std::getenv("QUENVAR_MODEL_STEPS")) return std::size_t(std::stoul(s));
#ifdef QUENVAR_SANITIZED
    return 3000;  // the sanitizers slow every step down several times
#else
    return 5000;
#endif
}

std::uint64_t SeedFor(const std::string& layout) {
    if (const char* s = std::getenv("QUENVAR_MODEL_SEED")) return std::stoull(s);
    std::uint64_t h = 1469598103934665603ull;  // a fixed seed per layout: the same run each time
    for (char c : layout) h = (h ^ std::uint8_t(c)) * 1099511628211ull;
    return h % 1000000;
}

struct Case {
    const char* Name;
    std::function<Fixture()> Level;
    std::function<std::vector<Fixture>()> Sources;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.Name;
}

class SoundSequences : public ::testing::TestWithParam<Case> {};

TEST_P(SoundSequences, AgreeWithTheModel) {
    // A save waits for the disk (fsync); hundreds of them on a disk-backed /tmp would take
    // most of the run, so the levels go to a folder in memory where there is one.
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
        setenv("TMPDIR", "/dev/shm", 1);
    // Chunks on threads of their own gain nothing on levels this small, and each save
    // would wait for threads to be scheduled on a busy machine.
    SetChunkThreads(ChunkThreads::Never);
    const Fixture level = GetParam().Level();
    const std::vector<Fixture> sources = GetParam().Sources();
    const std::uint64_t seed = SeedFor(level.Name);
    const std::size_t total = StepsPerLayout();
    std::printf(
        "%s: seed %llu, %zu steps in all (QUENVAR_MODEL_SEED=%llu QUENVAR_MODEL_STEPS=%zu "
        "replays it)\n",
        level.Name.c_str(), static_cast<unsigned long long>(seed), total,
        static_cast<unsigned long long>(seed), total);
    std::fflush(stdout);

    // Many sequences from the level as first read rather than one: operations undo the
    // sharing a real level starts with (records several slots name, runs that overlap),
    // and no operation makes it again.
    std::mt19937_64 lengths(seed);
    int done = 0, refused = 0;
    std::array<int, 8> doneBy{}, refusedBy{};
    for (std::size_t made = 0, n = 0; made < total; ++n) {
        const std::size_t count =
            std::min(total - made, std::uniform_int_distribution<std::size_t>(100, 400)(lengths));
        made += count;
        const std::uint64_t sequenceSeed = seed * 1000 + n;
        const std::vector<Step> steps = Generator(sequenceSeed, level, sources).Make(count);
        Runner runner(level, sources);
        const std::optional<Failure> failure = runner.Run(steps);
        done += runner.Done(), refused += runner.Refused();
        for (std::size_t k = 0; k < doneBy.size(); ++k)
            doneBy[k] += runner.DoneBy()[k], refusedBy[k] += runner.RefusedBy()[k];
        if (!failure) continue;

        std::vector<Step> shortest(steps.begin(),
                                   steps.begin() + std::ptrdiff_t(failure->Step + 1));
        shortest = Shrink(shortest, [&](const std::vector<Step>& s) {
            return Runner(level, sources).Run(s).has_value();
        });
        const std::optional<Failure> last = Runner(level, sources).Run(shortest);
        std::ostringstream out;
        out << level.Name << ", sequence " << n << " (seed " << sequenceSeed << "): step "
            << failure->Step << " of " << count << " failed: " << failure->What << "\nShrunk to "
            << shortest.size() << " steps:\n";
        for (std::size_t i = 0; i < shortest.size(); ++i)
            out << "  " << i << ". " << StepText(shortest[i], sources) << "\n";
        if (last) out << "which fail at step " << last->Step << ": " << last->What << "\n";
        ADD_FAILURE() << out.str();
        return;
    }
    const char* names[] = {"apply", "mute", "add", "replace", "remove", "copy", "import"};
    std::printf("%d steps done, %d refused; done/refused by operation:", done, refused);
    for (std::size_t k = 0; k < 7; ++k) std::printf(" %s %d/%d", names[k], doneBy[k], refusedBy[k]);
    std::printf("\n");
    // Most steps must change the level, not be refused or skipped.
    EXPECT_GT(done, refused);
}

std::vector<Fixture> Sources(const ModelLayout& l, std::vector<Fixture> more = {}) {
    std::vector<Fixture> s{SourceLevel(l), SourceLevel(l.Kind == 1 ? kTR4 : kTR1)};
    for (Fixture& f : more) s.push_back(std::move(f));
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SoundSequences,
    ::testing::Values(Case{"TR1", TR1Level, [] { return Sources(kTR1); }},
                      Case{"TR2", TR2Level, [] { return Sources(kTR2); }},
                      Case{"TR3", TR3Level, [] { return Sources(kTR3); }},
                      Case{"TR4", TR4Level, [] { return Sources(kTR4, {TR4CommunityLevel()}); }},
                      Case{"TR4_2048", TR4CommunityLevel,
                           [] { return Sources(kTR4, {TR4Level()}); }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
