// The sample operations on an arbitrary level file: TR1 keeps its WAV images back to back
// in one block reached by byte offsets, TR4 one image per record. Every sample is read;
// images are inserted at the start, the middle and the end, the first and the last are
// replaced, one is removed, and the slot operations add to a slot and replace a sample.
// Each operation is refused (ESoundError, EOutOfMemory) with the level exactly as it was,
// or does just what it says to the samples; the result saves and loads again to the same
// sound set and samples.
#include <functional>

#include "fixtures/fixtures.h"
#include "fuzz_common.h"
#include "platform/exceptions.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace {

using Images = std::vector<fx::Bytes>;

// The store's samples, or nothing when it cannot be read.
std::optional<Images> SamplesNow(TR2_Nivel& level) {
    auto store = SamplesOf(level);
    if (!store->Readable()) return std::nullopt;
    Images images;
    for (std::size_t i = 0; i < store->Count(); ++i) {
        auto s = store->Read(i);
        images.emplace_back(s.begin(), s.end());
    }
    return images;
}

Block BlockOf(const fx::Bytes& b) {
    return Block(b.data(), b.size());
}

// Runs a change; a refusal must leave the level as it was, a change must leave the
// samples as expect says (nothing: not checked).
void Attempt(TR2_Nivel& level, const std::function<void()>& change,
             const std::function<std::optional<Images>(const Images&)>& expect) {
    const TR2_Nivel before = level;
    const std::optional<Images> old = SamplesNow(level);
    try {
        change();
    } catch (const ESoundError&) {
        if (!(level == before)) std::abort();
        return;
    } catch (const EOutOfMemory&) {
        if (!(level == before)) std::abort();
        return;
    }
    if (!old) std::abort();  // a store that cannot be read cannot be changed either
    const std::optional<Images> now = SamplesNow(level);
    if (!now) std::abort();
    if (const auto wanted = expect(*old); wanted && *now != *wanted) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    static const fx::Bytes odd = fx::Wav8(21, 22050, 9), even = fx::Wav(30, 11025, 7);
    TR2_Nivel level;
    try {
        if (LoadLevel(level, fuzz::WriteScratch("level.bin", data, size)) != LoadDone ||
            level.FormatKind == 0)
            return 0;
    } catch (const Exception&) {
        return 0;
    }
    auto insert = [&](std::function<std::size_t(std::size_t)> where, const fx::Bytes& wav) {
        std::size_t at = 0;
        Attempt(
            level,
            [&] {
                auto store = SamplesOf(level);
                at = where(store->Count());
                store->Insert(at, BlockOf(wav));
            },
            [&](const Images& old) {
                Images want = old;
                want.insert(want.begin() + std::ptrdiff_t(at), wav);
                return std::optional<Images>(want);
            });
    };
    insert([](std::size_t) { return 0; }, odd);
    insert([](std::size_t n) { return n; }, even);
    insert([](std::size_t n) { return n / 2; }, odd);
    auto replace = [&](std::function<std::size_t(std::size_t)> which, const fx::Bytes& wav) {
        std::size_t at = 0;
        Attempt(
            level,
            [&] {
                auto store = SamplesOf(level);
                at = which(store->Count());
                store->Replace(at, BlockOf(wav));
            },
            [&](const Images& old) {
                Images want = old;
                want.at(at) = wav;
                return std::optional<Images>(want);
            });
    };
    replace([](std::size_t) { return 0; }, even);
    replace([](std::size_t n) { return n - 1; }, odd);  // n = 0 wraps: refused as missing
    std::size_t gone = 0;
    Attempt(
        level,
        [&] {
            auto store = SamplesOf(level);
            gone = store->Count() / 2;
            store->Remove(gone);
        },
        [&](const Images& old) {
            Images want = old;
            want.erase(want.begin() + std::ptrdiff_t(gone));
            return std::optional<Images>(want);
        });
    // The slot operations: the first slot with sound and the first without.
    std::int32_t used = -1, empty = -1;
    for (std::size_t s = 0; s < level.SoundMap.size(); ++s) {
        if (level.SoundMap[s] >= 0 && used < 0) used = std::int32_t(s);
        if (level.SoundMap[s] < 0 && empty < 0) empty = std::int32_t(s);
    }
    auto unchecked = [](const Images&) { return std::optional<Images>(); };
    for (std::int32_t slot : {used, empty})
        if (slot >= 0)
            Attempt(
                level, [&] { AddWavToSlot(level, slot, BlockOf(odd)); }, unchecked);
    Attempt(
        level, [&] { ReplaceSample(level, BlockOf(even), 0); }, unchecked);

    const std::string out = fuzz::ScratchDir() + "/saved.bin";
    try {
        SaveLevel(level, out, level.FormatKind);
    } catch (const EOutOfMemory&) {
        return 0;  // a level past the 32-bit sizes of its file is refused before any write
    }
    TR2_Nivel again;
    if (LoadLevel(again, out) != LoadDone || !(again.SoundMap == level.SoundMap) ||
        !(again.SoundDetails == level.SoundDetails) || SamplesNow(again) != SamplesNow(level))
        std::abort();
    return 0;
}
