#include "compare/leveldiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "base/le.h"
#include "tr_sonidos/sampleruns.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

// The bits the fields below read: the playing mode (bits 0 and 1), the random flags and no
// panning; the sample count is compared through the samples.
constexpr std::uint16_t kNamedBits =
    FlagLoop | FlagRadio | FlagVariable | FlagPitch | FlagNoPanning;
constexpr std::uint16_t kOtherBits = static_cast<std::uint16_t>(~(kNamedBits | FlagCountMask));

// A sample as one level has it: its bytes when they can be read, otherwise the number the
// level stores for it (what its sample index table says, or its index).
struct SampleRef {
    std::int64_t Index = -1;
    std::span<const std::uint8_t> Bytes;
    bool Read = false;
    std::uint64_t Number = 0;
    std::optional<std::uint32_t> Decoded;
};

bool Same(const SampleRef& a, const SampleRef& b) {
    if (a.Read != b.Read) return false;
    if (!a.Read) return a.Number == b.Number;
    return a.Bytes.size() == b.Bytes.size() &&
           (a.Bytes.empty() || std::memcmp(a.Bytes.data(), b.Bytes.data(), a.Bytes.size()) == 0);
}

// One level, with what the comparison asks of it again and again worked out once.
class Side {
  public:
    Side(const TR2_Nivel& level, const TMainSfx* sfx, bool byContent)
        : L(level),
          Layout(SoundLayoutOf(level)),
          store_(::SamplesOf(level, sfx)),
          byContent_(byContent),
          Slots(SlotsInFile(level)),
          Records(std::min<std::size_t>(level.NumSoundDetails, level.SoundDetails.size())),
          SlotsOfRecord(Records) {
        for (std::int32_t s = 0; s < Slots; ++s) {
            const std::int16_t e = level.SoundMap[std::size_t(s)];
            if (e >= 0 && std::size_t(e) < Records) SlotsOfRecord[std::size_t(e)].push_back(s);
        }
    }

    // The slot's record; nullptr for an empty slot, a slot the level does not have and a
    // map value that names no record (broken).
    const TR2_SoundDetail* Record(std::int32_t slot, bool& broken) const {
        broken = false;
        if (slot >= Slots) return nullptr;
        const std::int16_t e = L.SoundMap[std::size_t(slot)];
        if (e == -1) return nullptr;
        if (e < 0 || std::size_t(e) >= Records) {
            broken = true;
            return nullptr;
        }
        return &L.SoundDetails[std::size_t(e)];
    }
    std::int64_t MapValue(std::int32_t slot) const {
        return slot < Slots ? L.SoundMap[std::size_t(slot)] : -1;
    }

    // The other slots that name the slot's record.
    std::vector<std::int32_t> Sharing(std::int32_t slot) const {
        std::vector<std::int32_t> others;
        const std::int16_t e = L.SoundMap[std::size_t(slot)];
        for (std::int32_t s : SlotsOfRecord[std::size_t(e)])
            if (s != slot) others.push_back(s);
        return others;
    }

    SampleRef Sample(std::int64_t i) const {
        SampleRef r;
        r.Index = i;
        r.Number = std::uint64_t(i);
        if (i >= 0 && std::uint64_t(i) < L.NumSampleIndices &&
            L.SampleIndices.size() >= 4 * (std::size_t(i) + 1))
            r.Number = GetU32(L.SampleIndices.data() + 4 * std::size_t(i));
        if (byContent_ && i >= 0 && std::uint64_t(i) < store_->Count()) {
            r.Bytes = store_->Read(std::size_t(i));
            r.Decoded = store_->UncompressedSize(std::size_t(i));
            r.Read = true;
        }
        return r;
    }
    std::vector<SampleRef> SamplesOfRecord(const TR2_SoundDetail& d) const {
        std::vector<SampleRef> v;
        for (int k = 0; k < SampleCount(d); ++k) v.push_back(Sample(std::int64_t{d.Sample} + k));
        return v;
    }

    std::string WhyNotReadable() const { return store_->WhyNotReadable(); }
    std::size_t StoreCount() const { return store_->Count(); }

    // Records no slot names, in array order.
    std::vector<std::size_t> UnusedRecords() const {
        std::vector<std::size_t> v;
        for (std::size_t e = 0; e < Records; ++e)
            if (SlotsOfRecord[e].empty()) v.push_back(e);
        return v;
    }
    // Samples no record names, in order: of the store when it can be read, else of the
    // sample index table.
    std::vector<std::int64_t> UnusedSamples() const {
        const std::size_t count = byContent_ ? store_->Count() : L.NumSampleIndices;
        std::vector<bool> used(count);
        for (std::size_t e = 0; e < Records; ++e) {
            const TR2_SoundDetail& d = L.SoundDetails[e];
            for (int k = 0; k < SampleCount(d); ++k) {
                const std::int64_t i = std::int64_t{d.Sample} + k;
                if (i >= 0 && std::uint64_t(i) < count) used[std::size_t(i)] = true;
            }
        }
        std::vector<std::int64_t> v;
        for (std::size_t i = 0; i < count; ++i)
            if (!used[i]) v.push_back(std::int64_t(i));
        return v;
    }

    const TR2_Nivel& L;
    const SoundLayout& Layout;

  private:
    std::unique_ptr<const SampleStore> store_;
    bool byContent_;

  public:
    const std::int32_t Slots;
    const std::size_t Records;
    std::vector<std::vector<std::int32_t>> SlotsOfRecord;
};

bool FieldExists(const SoundLayout& layout, DiffField f) {
    switch (f) {
        case DiffField::Radius:
            return layout.HasRadius;
        case DiffField::Pitch:
            return layout.HasPitch;
        default:
            return true;
    }
}

std::string Hex4(std::uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(v));
    return buf;
}

std::string Speed(double factor) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "x%.2f", factor);
    return buf;
}

// The stored value of a field and what the game makes of it.
std::pair<std::int64_t, std::string> ValueOf(const SoundLayout& layout, const TR2_SoundDetail& d,
                                             DiffField f) {
    switch (f) {
        case DiffField::Volume:
            return {VolumeValue(layout, d), std::to_string(VolumePercent(layout, d)) + " %"};
        case DiffField::Chance:
            return {ChanceValue(layout, d), std::to_string(GameChancePercent(layout, d)) + " %"};
        case DiffField::Radius:
            return {d.Radius, std::to_string(RangeBlocks(layout, d))};
        case DiffField::Pitch:
            return {PitchOf(d), Speed(PitchFactor(layout, d))};
        case DiffField::Mode:
            return {d.Flags & (FlagLoop | FlagRadio), ModeWord(ModeOf(layout, d))};
        case DiffField::RandomVolume:
            return {(d.Flags & FlagVariable) != 0, {}};
        case DiffField::RandomPitch:
            return {(d.Flags & FlagPitch) != 0, {}};
        case DiffField::NoPanning:
            return {(d.Flags & FlagNoPanning) != 0, {}};
        case DiffField::OtherFlags:
            return {d.Flags & kOtherBits, Hex4(static_cast<std::uint16_t>(d.Flags & kOtherBits))};
        case DiffField::Record:
            break;
    }
    return {0, {}};
}

constexpr DiffField kRecordFields[] = {
    DiffField::Volume,      DiffField::Chance,    DiffField::Radius,
    DiffField::Pitch,       DiffField::Mode,      DiffField::RandomVolume,
    DiffField::RandomPitch, DiffField::NoPanning, DiffField::OtherFlags};

// The fields that differ between two records (either may be missing: an added or removed
// slot lists each field of the one it has). Between layouts, a field is compared by what
// it means and only when both layouts have it.
void CompareFields(const Side& a, const TR2_SoundDetail* da, const Side& b,
                   const TR2_SoundDetail* db, std::vector<FieldDifference>& out) {
    const bool sameLayout = &a.Layout == &b.Layout;
    for (DiffField f : kRecordFields) {
        const bool hasA = da && FieldExists(a.Layout, f), hasB = db && FieldExists(b.Layout, f);
        if (!hasA && !hasB) continue;
        if (da && db && hasA != hasB) continue;  // a field one of the layouts lacks
        FieldDifference d;
        d.Field = f;
        if (hasA) {
            auto [stored, shown] = ValueOf(a.Layout, *da, f);
            d.OldStored = stored;
            d.OldShown = shown;
        }
        if (hasB) {
            auto [stored, shown] = ValueOf(b.Layout, *db, f);
            d.NewStored = stored;
            d.NewShown = shown;
        }
        if (hasA && hasB) {
            const bool differs = sameLayout || d.OldShown.empty() ? d.OldStored != d.NewStored
                                                                  : d.OldShown != d.NewShown;
            if (!differs) continue;
        }
        out.push_back(std::move(d));
    }
}

SampleDifference Difference(SampleDifference::Kind kind, int oldPlace, const SampleRef* o,
                            int newPlace, const SampleRef* n) {
    SampleDifference d;
    d.Change = kind;
    if (o) {
        d.OldPlace = oldPlace;
        d.OldIndex = o->Index;
        d.OldBytes = o->Bytes.size();
    }
    if (n) {
        d.NewPlace = newPlace;
        d.NewIndex = n->Index;
        d.NewBytes = n->Bytes.size();
    }
    return d;
}

// The samples of a slot in both levels, lined up by their longest common run (at most 63
// each, so the table is small): what is left over between two matches was removed from
// the first or added in the second, and a removed and an added sample in the same gap
// are one changed sample.
void CompareSamples(const std::vector<SampleRef>& a, const std::vector<SampleRef>& b,
                    std::vector<SampleDifference>& out) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::uint8_t>> lcs(n + 1, std::vector<std::uint8_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            lcs[i][j] = Same(a[i], b[j]) ? std::uint8_t(lcs[i + 1][j + 1] + 1)
                                         : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::vector<std::size_t> removed, added;
    auto flush = [&] {
        const std::size_t pairs = std::min(removed.size(), added.size());
        for (std::size_t k = 0; k < pairs; ++k)
            out.push_back(Difference(SampleDifference::Kind::Changed, int(removed[k]),
                                     &a[removed[k]], int(added[k]), &b[added[k]]));
        for (std::size_t k = pairs; k < removed.size(); ++k)
            out.push_back(Difference(SampleDifference::Kind::Removed, int(removed[k]),
                                     &a[removed[k]], -1, nullptr));
        for (std::size_t k = pairs; k < added.size(); ++k)
            out.push_back(Difference(SampleDifference::Kind::Added, -1, nullptr, int(added[k]),
                                     &b[added[k]]));
        removed.clear();
        added.clear();
    };
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && Same(a[i], b[j]) && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
            flush();
            if (a[i].Decoded != b[j].Decoded) {
                SampleDifference d =
                    Difference(SampleDifference::Kind::Changed, int(i), &a[i], int(j), &b[j]);
                d.OldDecoded = a[i].Decoded;
                d.NewDecoded = b[j].Decoded;
                out.push_back(d);
            }
            ++i, ++j;
        } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
            added.push_back(j++);
        } else {
            removed.push_back(i++);
        }
    }
    flush();
}

std::vector<std::int32_t> Minus(const std::vector<std::int32_t>& a,
                                const std::vector<std::int32_t>& b) {
    std::vector<std::int32_t> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

bool SameRecordFields(const TR2_SoundDetail& a, const TR2_SoundDetail& b) {
    return a.Volume == b.Volume && a.Radius == b.Radius && a.Chance == b.Chance &&
           a.Pitch == b.Pitch && a.Flags == b.Flags;
}

// A copy of level a with b's sound set and with b's values of what follows from the sound
// set's size (the level data's length, the map length an extension block keeps in
// NumDemoData) or from compressing (the streams' lengths): equal to b exactly when
// everything else in the two levels is. One copy, not one of each level: copying a level
// is most of the comparison's time.
TR2_Nivel WithSoundSetOf(const TR2_Nivel& a, const TR2_Nivel& b) {
    TR2_Nivel c = a;
    CopySoundSet(c, b);
    for (auto chunk : {&TR2_Nivel::Textiles32Chunk, &TR2_Nivel::Textiles16Chunk,
                       &TR2_Nivel::MiscTextilesChunk, &TR2_Nivel::GeometryChunk})
        (c.*chunk).CompressedSize = (b.*chunk).CompressedSize;
    c.GeometryChunk.UncompressedSize = b.GeometryChunk.UncompressedSize;
    // Without an extension block NumDemoData counts the demo data, which is no sound.
    if (!c.ExtensionBlock.empty()) c.NumDemoData = b.NumDemoData;
    return c;
}

}  // namespace

bool FieldDifference::StoredSaysMore() const {
    if (IsFlagBit(Field) || Field == DiffField::OtherFlags) return false;
    const auto says = [](const std::optional<std::int64_t>& stored, const std::string& shown) {
        return stored && !shown.empty() && shown != std::to_string(*stored);
    };
    return says(OldStored, OldShown) || says(NewStored, NewShown);
}

OutsideSoundSet CompareOutsideSoundSet(const TR2_Nivel& a, const TR2_Nivel& b) {
    if (a.FormatKind != b.FormatKind) return OutsideSoundSet::OtherLayout;
    return WithSoundSetOf(a, b) == b ? OutsideSoundSet::Identical : OutsideSoundSet::Different;
}

LevelDifference DiffLevels(const TR2_Nivel& a, const TMainSfx* sfxA, const TR2_Nivel& b,
                           const TMainSfx* sfxB) {
    LevelDifference r;
    r.SamplesUnreadableA = SamplesOf(a, sfxA)->WhyNotReadable();
    r.SamplesUnreadableB = SamplesOf(b, sfxB)->WhyNotReadable();
    // Samples are compared by content only when both levels' can be read; otherwise both
    // by the numbers the levels store for them.
    const bool byContent = r.SamplesUnreadableA.empty() && r.SamplesUnreadableB.empty();
    const Side A(a, sfxA, byContent), B(b, sfxB, byContent);
    r.LayoutA = &A.Layout;
    r.LayoutB = &B.Layout;
    r.SlotsA = A.Slots;
    r.SlotsB = B.Slots;

    const std::int32_t slots = std::max(A.Slots, B.Slots);
    for (std::int32_t s = 0; s < slots; ++s) {
        bool brokenA = false, brokenB = false;
        const TR2_SoundDetail* da = A.Record(s, brokenA);
        const TR2_SoundDetail* db = B.Record(s, brokenB);
        if (!da && !db && !brokenA && !brokenB) continue;
        SlotDifference d;
        d.Slot = s;
        if ((brokenA || brokenB) && A.MapValue(s) != B.MapValue(s)) {
            FieldDifference f;
            f.Field = DiffField::Record;
            if (s < A.Slots) f.OldStored = A.MapValue(s);
            if (s < B.Slots) f.NewStored = B.MapValue(s);
            d.Fields.push_back(f);
        }
        CompareFields(A, da, B, db, d.Fields);
        const std::vector<SampleRef> none;
        CompareSamples(da ? A.SamplesOfRecord(*da) : none, db ? B.SamplesOfRecord(*db) : none,
                       d.Samples);
        if (da && db) {
            const auto sharedA = A.Sharing(s), sharedB = B.Sharing(s);
            d.NowSharedWith = Minus(sharedB, sharedA);
            d.NoLongerSharedWith = Minus(sharedA, sharedB);
            d.Change = SlotDifference::Kind::Changed;
        } else if (db) {
            d.NowSharedWith = B.Sharing(s);
            d.Change = SlotDifference::Kind::Added;
        } else if (da) {
            d.Change = SlotDifference::Kind::Removed;
        }
        if (d.Fields.empty() && d.Samples.empty() && d.NowSharedWith.empty() &&
            d.NoLongerSharedWith.empty())
            continue;
        r.Slots.push_back(std::move(d));
    }

    const auto recordsA = A.UnusedRecords(), recordsB = B.UnusedRecords();
    const auto samplesA = A.UnusedSamples(), samplesB = B.UnusedSamples();
    r.UnusedRecordsA = recordsA.size();
    r.UnusedRecordsB = recordsB.size();
    r.UnusedSamplesA = samplesA.size();
    r.UnusedSamplesB = samplesB.size();
    r.UnusedDiffer = recordsA.size() != recordsB.size() || samplesA.size() != samplesB.size();
    for (std::size_t k = 0; !r.UnusedDiffer && k < recordsA.size(); ++k)
        r.UnusedDiffer =
            !SameRecordFields(a.SoundDetails[recordsA[k]], b.SoundDetails[recordsB[k]]);
    for (std::size_t k = 0; !r.UnusedDiffer && k < samplesA.size(); ++k)
        r.UnusedDiffer = !Same(A.Sample(samplesA[k]), B.Sample(samplesB[k]));

    r.Outside = CompareOutsideSoundSet(a, b);
    return r;
}
