/*
 * Gives each way a level keeps its samples one SampleStore: WAV images in per-sample records, one
 * raw block with byte offsets, numbers of images in MAIN.SFX, or no store at all. SamplesOf picks
 * the store from the level's sound layout. The record, block and MAIN.SFX stores keep a reference
 * to the level, and MainSfxStore also keeps the TMainSfx pointer it was given, so these must
 * outlive the store. Each change checks access and index and builds its new data before assigning
 * it, so a refusal leaves the level unchanged. RawBlockStore reads the offsets only when it is
 * made, so it does not see changes made to those fields by other means.
 */
#include "tr_sonidos/samplestore.h"

#include <cstring>
#include <limits>

#include "base/le.h"
#include "platform/exceptions.h"
#include "platform/translate.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"

namespace {

// 4294967295, the largest value that the level's 32-bit counts and sizes hold.
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void Refuse(const std::string& message) {
    throw ESoundError(message);
}

std::string Missing(std::size_t i, std::size_t count) {
    return Format(Tr("tr_sonidos", "La muestra %1 no existe (el nivel tiene %2)"), i, count);
}

// Shared checks of the three changes: writable, index in range.
class StoreBase : public SampleStore {
  protected:
    void RequireWritable() const {
        if (std::string why = WhyNotWritable(); !why.empty()) Refuse(why);
    }
    void RequireReadable() const {
        if (std::string why = WhyNotReadable(); !why.empty()) Refuse(why);
    }
    // Insert passes Count() + 1 as the limit so that i == Count() appends. The message still
    // reports Count() as the number of samples.
    void RequireIndex(std::size_t i, std::size_t limit) const {
        if (i >= limit) Refuse(Missing(i, Count()));
    }
};

// No level read yet.
class NoStore final : public StoreBase {
  public:
    std::string WhyNotReadable() const override {
        return Tr("tr_sonidos", "No hay ningún nivel abierto");
    }
    std::string WhyNotWritable() const override { return WhyNotReadable(); }
    std::size_t Count() const override { return 0; }
    // Refuse never returns, so no span has to be produced.
    std::span<const std::uint8_t> Read(std::size_t) const override { Refuse(WhyNotReadable()); }
    void Insert(std::size_t, Block) override { Refuse(WhyNotWritable()); }
    void Replace(std::size_t, Block) override { Refuse(WhyNotWritable()); }
    void Remove(std::size_t) override { Refuse(WhyNotWritable()); }
};

// TR4: one record per sample, each holding a whole WAV image.
class RecordStore final : public StoreBase {
  public:
    explicit RecordStore(TR2_Nivel& level) : L(level) {}

    std::string WhyNotReadable() const override {
        if (L.Samples.size() != L.NumSamples)
            return Format(Tr("tr_sonidos",
                             "El nivel en memoria no es coherente: tiene %1 "
                             "muestras y NumSamples dice %2"),
                          L.Samples.size(), L.NumSamples);
        return {};
    }
    std::string WhyNotWritable() const override { return WhyNotReadable(); }
    // Reports 0 whenever Readable() is false, so loops over Count() pass over an incoherent level.
    std::size_t Count() const override { return Readable() ? L.Samples.size() : 0; }

    std::span<const std::uint8_t> Read(std::size_t i) const override {
        RequireReadable();
        RequireIndex(i, Count());
        const TR4_Sample& s = L.Samples[i];
        // The length is cut to the bytes actually held: a CompressedSize of 5000 over 4000 bytes
        // of Data reads 4000.
        return {s.Data.data(), std::min<std::size_t>(s.CompressedSize, s.Data.size())};
    }
    void Insert(std::size_t i, Block wav) override {
        RequireWritable();
        RequireIndex(i, Count() + 1);
        // This refusal and Record's size check both come before the vector changes.
        if (L.NumSamples >= kMax32)
            Refuse(Tr("tr_sonidos", "El nivel ya tiene el máximo de muestras"));
        TR4_Sample s = Record(std::move(wav));
        L.Samples.insert(L.Samples.begin() + static_cast<std::ptrdiff_t>(i), std::move(s));
        L.NumSamples++;
    }
    void Replace(std::size_t i, Block wav) override {
        RequireWritable();
        RequireIndex(i, Count());
        // The whole record is replaced, so its uncompressed size becomes the new image's length
        // until SetUncompressedSize sets another.
        L.Samples[i] = Record(std::move(wav));
    }
    void Remove(std::size_t i) override {
        RequireWritable();
        RequireIndex(i, Count());
        L.Samples.erase(L.Samples.begin() + static_cast<std::ptrdiff_t>(i));
        L.NumSamples--;
    }
    std::optional<std::uint32_t> UncompressedSize(std::size_t i) const override {
        RequireReadable();
        RequireIndex(i, Count());
        return L.Samples[i].UncompressedSize;
    }
    void SetUncompressedSize(std::size_t i, std::uint32_t size) override {
        RequireWritable();
        RequireIndex(i, Count());
        L.Samples[i].UncompressedSize = size;
    }

  private:
    static TR4_Sample Record(Block wav) {
        if (wav.size() > kMax32)
            Refuse(Tr("tr_sonidos", "El archivo Wav es demasiado grande para el nivel"));
        TR4_Sample s;
        // A WAV file is stored as it is, so both sizes are its length.
        s.UncompressedSize = s.CompressedSize = static_cast<std::uint32_t>(wav.size());
        s.Data = std::move(wav);
        return s;
    }
    TR2_Nivel& L;
};

// TR1: RawSamples holds the WAV images back to back, SampleIndices[i] the byte offset of
// sample i in it; a sample ends where the next begins, the last at the block's end.
class RawBlockStore final : public StoreBase {
  public:
    explicit RawBlockStore(TR2_Nivel& level) : L(level) {
        // The count is multiplied in 64 bits so that NumSampleIndices * 4 cannot wrap. Both counts
        // must match the blocks they describe.
        if (std::uint64_t{L.NumSampleIndices} * 4 != L.SampleIndices.size() ||
            L.NumRawSampleBytes != L.RawSamples.size()) {
            why_ =
                Tr("tr_sonidos",
                   "El nivel en memoria no es coherente: los tamaños de sus muestras no cuadran");
            return;
        }
        // Equal offsets are allowed and give an empty sample, and an offset may equal the block's
        // size. Bytes before the first offset belong to no sample. Offsets 0, 100, 80 are refused
        // at sample 2.
        offsets_.resize(L.NumSampleIndices);
        for (std::size_t i = 0; i < offsets_.size(); ++i) {
            offsets_[i] = GetU32(L.SampleIndices.data() + 4 * i);
            if (offsets_[i] > L.NumRawSampleBytes) {
                why_ = Unusable(Format(Tr("tr_sonidos",
                                          "la muestra %1 empieza en el byte %2, más "
                                          "allá del final del bloque de muestras (%3 "
                                          "bytes)"),
                                       i, offsets_[i], L.NumRawSampleBytes));
                break;
            }
            if (i > 0 && offsets_[i] < offsets_[i - 1]) {
                why_ = Unusable(Format(Tr("tr_sonidos",
                                          "la muestra %1 empieza en el byte %2, antes "
                                          "que la muestra %3 (byte %4)"),
                                       i, offsets_[i], i - 1, offsets_[i - 1]));
                break;
            }
        }
        // After any failure no offset is kept, so Count() is 0 and every read or change refuses
        // with why_.
        if (!why_.empty()) offsets_.clear();
    }

    std::string WhyNotReadable() const override { return why_; }
    std::string WhyNotWritable() const override { return why_; }
    std::size_t Count() const override { return offsets_.size(); }

    std::span<const std::uint8_t> Read(std::size_t i) const override {
        RequireReadable();
        RequireIndex(i, Count());
        return L.RawSamples.span().subspan(Begin(i), End(i) - Begin(i));
    }
    void Insert(std::size_t i, Block wav) override {
        RequireWritable();
        RequireIndex(i, Count() + 1);
        // Example: offsets 0, 100 in a 150-byte block and a 40-byte image put in at 1. The image
        // goes at 100, the offsets become 0, 100, 100, Commit moves index 2 to 140, and the block
        // grows to 190 bytes.
        const std::size_t at = i < Count() ? Begin(i) : L.RawSamples.size();
        std::vector<std::uint32_t> offsets = offsets_;
        offsets.insert(offsets.begin() + static_cast<std::ptrdiff_t>(i),
                       static_cast<std::uint32_t>(at));
        Commit(Spliced(at, at, wav), std::move(offsets), i + 1, wav.size(), true);
    }
    void Replace(std::size_t i, Block wav) override {
        RequireWritable();
        RequireIndex(i, Count());
        const std::size_t old = End(i) - Begin(i);
        // A smaller image gives a delta that wraps below zero. A 100-byte sample replaced by 60
        // bytes gives a delta 40 under zero, and a later offset of 150 becomes 110.
        Commit(Spliced(Begin(i), End(i), wav), offsets_, i + 1, wav.size() - old, true);
    }
    void Remove(std::size_t i) override {
        RequireWritable();
        RequireIndex(i, Count());
        const std::size_t length = End(i) - Begin(i);
        std::vector<std::uint32_t> offsets = offsets_;
        offsets.erase(offsets.begin() + static_cast<std::ptrdiff_t>(i));
        // After the erase, the old offset i + 1 sits at i, so the shift starts there and moves
        // down by the removed length.
        Commit(Spliced(Begin(i), End(i), Block()), std::move(offsets), i, length, false);
    }

  private:
    static std::string Unusable(const std::string& what) {
        return Format(Tr("tr_sonidos", "Las muestras de este nivel TR1 no se pueden usar: %1"),
                      what);
    }
    std::size_t Begin(std::size_t i) const { return offsets_[i]; }
    std::size_t End(std::size_t i) const {
        return i + 1 < offsets_.size() ? offsets_[i + 1] : L.RawSamples.size();
    }
    // The block with bytes [from, to) replaced by wav, or a refusal when it would pass the
    // 32-bit NumRawSampleBytes.
    Block Spliced(std::size_t from, std::size_t to, const Block& wav) const {
        // The new size is computed in 64 bits and checked before anything is allocated.
        const std::uint64_t size = std::uint64_t{L.RawSamples.size()} - (to - from) + wav.size();
        if (size > kMax32)
            Refuse(Tr("tr_sonidos", "El bloque de muestras del nivel no puede pasar de 4 GiB"));
        Block b(static_cast<std::size_t>(size));
        std::uint8_t* p = b.data();
        auto put = [&p](const std::uint8_t* src, std::size_t n) {
            // Zero-length pieces skip memcpy, so an empty block's pointer never reaches it; memcpy
            // needs valid pointers even for zero bytes.
            if (n) std::memcpy(p, src, n);
            p += n;
        };
        // Copies the bytes before `from`, then the image, then everything from `to` on.
        put(L.RawSamples.data(), from);
        put(wav.data(), wav.size());
        put(L.RawSamples.data() + to, L.RawSamples.size() - to);
        return b;
    }
    // Moves the offsets from index `from` on by delta (up when `up`, down otherwise; the
    // unsigned arithmetic of a shrinking replacement wraps back into range) and puts the
    // new block and offsets into the level.
    void Commit(Block raw, std::vector<std::uint32_t> offsets, std::size_t from, std::size_t delta,
                bool up) {
        // Checked before any offset moves, so a refusal leaves the level and offsets_ as they
        // were.
        if (offsets.size() > kMax32)
            Refuse(Tr("tr_sonidos", "El nivel ya tiene el máximo de muestras"));
        for (std::size_t j = from; j < offsets.size(); ++j)
            offsets[j] = static_cast<std::uint32_t>(up ? offsets[j] + delta : offsets[j] - delta);
        Block indices(offsets.size() * 4);
        for (std::size_t j = 0; j < offsets.size(); ++j) PutU32(indices.data() + 4 * j, offsets[j]);
        // The casts fit, because Spliced refused any block over kMax32 bytes and the check above
        // refused any offset count over it. The level's fields and offsets_ change together, after
        // everything is built.
        L.NumRawSampleBytes = static_cast<std::uint32_t>(raw.size());
        L.RawSamples = std::move(raw);
        L.NumSampleIndices = static_cast<std::uint32_t>(offsets.size());
        L.SampleIndices = std::move(indices);
        offsets_ = std::move(offsets);
    }

    TR2_Nivel& L;
    std::string why_;
    std::vector<std::uint32_t> offsets_;
};

// TR2 and TR3: SampleIndices[i] is the number of sample i's WAV image in MAIN.SFX. A
// sample put in or in place of another is an image of MAIN.SFX, found there by its bytes
// or appended (TMainSfx::Add); only the level's list of numbers changes, so every other
// level of the game keeps its sounds. A sample taken out leaves MAIN.SFX as it is.
class MainSfxStore final : public StoreBase {
  public:
    MainSfxStore(TR2_Nivel& level, TMainSfx* sfx) : L(level), sfx_(sfx) {}

    std::string WhyNotReadable() const override {
        // A missing TMainSfx, or one with no stated problem, gives the translated MainSfxNotFound;
        // otherwise the TMainSfx's own reason is returned.
        if (sfx_ == nullptr || !sfx_->Loaded())
            return sfx_ == nullptr || sfx_->Problem().empty() ? Tr("tr_sonidos", MainSfxNotFound)
                                                              : sfx_->Problem();
        if (std::uint64_t{L.NumSampleIndices} * 4 != L.SampleIndices.size())
            return Tr("tr_sonidos",
                      "El nivel en memoria no es coherente: NumSampleIndices no cuadra");
        return {};
    }
    std::string WhyNotWritable() const override {
        if (std::string why = WhyNotReadable(); !why.empty()) return why;
        // Writing also needs MAIN.SFX to accept appended images.
        return sfx_->WhyNotWritable();
    }
    std::size_t Count() const override { return Readable() ? L.NumSampleIndices : 0; }

    std::span<const std::uint8_t> Read(std::size_t i) const override {
        RequireReadable();
        RequireIndex(i, Count());
        const std::uint32_t image = Number(i);
        // A number past the images known is refused with the file's name and image count, instead
        // of being read out of range.
        if (image >= sfx_->Count())
            Refuse(Format(
                Tr("tr_sonidos", "La muestra %1 es la imagen Wav %2 de %3, que solo tiene %4"), i,
                image, sfx_->Path(), sfx_->Count()));
        return sfx_->Image(image);
    }
    void Insert(std::size_t i, Block wav) override {
        RequireWritable();
        RequireIndex(i, Count() + 1);
        if (L.NumSampleIndices >= kMax32)
            Refuse(Tr("tr_sonidos", "El nivel ya tiene el máximo de muestras"));
        // Add refuses before the list of numbers changes. On success the number may be an image
        // already in MAIN.SFX with the same bytes.
        const std::uint32_t image = sfx_->Add(std::move(wav));
        // The new list is one number longer: the first i numbers, then the new one, then the rest.
        // For example, numbers 7, 9 with image 12 put in at 1 give 7, 12, 9.
        Block indices(L.SampleIndices.size() + 4);
        std::uint8_t* p = indices.data();
        if (i) std::memcpy(p, L.SampleIndices.data(), 4 * i);
        PutU32(p + 4 * i, image);
        // Skipped when the new number goes at the end.
        if (4 * i < L.SampleIndices.size())
            std::memcpy(p + 4 * (i + 1), L.SampleIndices.data() + 4 * i,
                        L.SampleIndices.size() - 4 * i);
        L.SampleIndices = std::move(indices);
        L.NumSampleIndices++;
    }
    void Replace(std::size_t i, Block wav) override {
        RequireWritable();
        RequireIndex(i, Count());
        // Only the level's number changes; the old image stays in MAIN.SFX for any level that
        // names it.
        PutU32(L.SampleIndices.data() + 4 * i, sfx_->Add(std::move(wav)));
    }
    void Remove(std::size_t i) override {
        RequireWritable();
        RequireIndex(i, Count());
        Block indices(L.SampleIndices.size() - 4);
        std::uint8_t* p = indices.data();
        if (i) std::memcpy(p, L.SampleIndices.data(), 4 * i);
        // When i is the last sample there is nothing after it to copy.
        if (4 * (i + 1) < L.SampleIndices.size())
            std::memcpy(p + 4 * i, L.SampleIndices.data() + 4 * (i + 1),
                        L.SampleIndices.size() - 4 * (i + 1));
        L.SampleIndices = std::move(indices);
        L.NumSampleIndices--;
    }

  private:
    std::uint32_t Number(std::size_t i) const { return GetU32(L.SampleIndices.data() + 4 * i); }

    TR2_Nivel& L;
    TMainSfx* sfx_;
};

}  // namespace

std::unique_ptr<SampleStore> SamplesOf(TR2_Nivel& level, TMainSfx* sfx) {
    // Any value the switch does not return for falls through to NoStore.
    switch (SoundLayoutOf(level).Samples) {
        case SampleHome::Records:
            return std::make_unique<RecordStore>(level);
        case SampleHome::RawBlock:
            return std::make_unique<RawBlockStore>(level);
        case SampleHome::MainSfx:
            return std::make_unique<MainSfxStore>(level, sfx);
        case SampleHome::None:
            break;
    }
    return std::make_unique<NoStore>();
}

std::unique_ptr<const SampleStore> SamplesOf(const TR2_Nivel& level, const TMainSfx* sfx) {
    // The store is handed out const: none of its changes can be reached through it.
    return SamplesOf(const_cast<TR2_Nivel&>(level), const_cast<TMainSfx*>(sfx));
}

std::vector<std::vector<std::int32_t>> SlotsUsingSamples(const TR2_Nivel& level,
                                                         std::size_t count) {
    // Uses the smaller of NumSoundDetails and the array's size, so a map value never indexes past
    // either.
    std::vector<std::vector<std::int32_t>> users(count);
    const std::size_t entries =
        std::min<std::size_t>(level.NumSoundDetails, level.SoundDetails.size());
    for (std::size_t s = 0; s < level.SoundMap.size(); ++s) {
        const std::int16_t e = level.SoundMap[s];
        // Negative map values name no record; values at or past entries are skipped as well.
        if (e < 0 || static_cast<std::size_t>(e) >= entries) continue;
        const TR2_SoundDetail& d = level.SoundDetails[static_cast<std::size_t>(e)];
        // The run length comes from bits 2 to 7 of Flags, so it is 0 to 63: Flags 0x0C gives 3.
        const int n = (d.Flags >> 2) & 0x3F;
        for (int k = 0; k < n; ++k) {
            const std::int64_t i = std::int64_t{d.Sample} + k;
            // Indexes below 0 or at or above count are left out, so a run may add its slot to only
            // some of its samples. Each list is in rising slot order, with a slot once for each
            // sample of its run.
            if (i >= 0 && static_cast<std::uint64_t>(i) < count)
                users[static_cast<std::size_t>(i)].push_back(static_cast<std::int32_t>(s));
        }
    }
    return users;
}
