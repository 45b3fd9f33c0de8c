/*
 * Builds the TR4 levels the benchmarks open, with sounds generated here. Make takes a level from
 * synth::MakeTR4 and replaces each sample's data with a PCM WAV image of a decaying tone over
 * filtered noise. It can also attach an extension block. MakeWideMap starts from Make, then
 * rebuilds the sound map, details and samples from scratch using noise WAVs. Each random draw
 * comes from a synth::Rng derived from the caller's seed.
 */
#include "real_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/le.h"
#include "synth/synth.h"

namespace real {

namespace {

constexpr int kRate = 22050;

// A 16-bit mono PCM WAV image of about n bytes: a decaying tone over filtered noise, the
// kind of sound these levels carry.
Block PcmWav(std::size_t n, synth::Rng& rng) {
    // n is raised to at least 64 so subtracting the 44-byte header cannot wrap, and an odd
    // remainder is dropped: n = 5001 gives 2478 frames, 5000 bytes in all.
    const std::size_t frames = (std::max<std::size_t>(n, 64) - 44) / 2;
    Block out(44 + frames * 2);
    std::uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts every byte after its own first 8.
    PutU32(p + 4, static_cast<std::uint32_t>(out.size() - 8));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    PutU32(p + 16, 16);
    PutU16(p + 20, 1);  // PCM
    PutU16(p + 22, 1);  // mono
    PutU32(p + 24, kRate);
    // Byte rate is the sample rate times 2 bytes per mono 16-bit frame, matching the block align
    // of 2 below.
    PutU32(p + 28, kRate * 2);
    PutU16(p + 32, 2);
    PutU16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    PutU32(p + 40, static_cast<std::uint32_t>(frames * 2));
    // Pitch falls in 80 to 979 Hz and decay in 1 to 12 per second.
    const double pitch = 80.0 + rng.Next() % 900;
    const double decay = 1.0 + rng.Next() % 12;
    double low = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double noise = (static_cast<int>(rng.Next() % 2001) - 1000) / 1000.0;
        // One-pole low-pass: low moves a tenth of the way toward each new noise value.
        low += 0.1 * (noise - low);
        const double v =
            (0.5 * std::sin(2 * 3.14159265358979 * pitch * t) + 0.8 * low) * std::exp(-decay * t);
        // Clamped to [-1, 1] and scaled to 24000, below the 16-bit limit; the cast through int16
        // stores negatives as two's-complement words.
        PutU16(p + 44 + 2 * i, static_cast<std::uint16_t>(
                                   static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 24000)));
    }
    return out;
}

// An engine-extension block: "NG", chunks of 16-bit words (16-bit size in words with the
// 4-byte header, 16-bit tag 0x80xx, body), a zero 32-bit word, "NGLE" and the block's
// length.
Block ExtensionBlock(synth::Rng& rng) {
    std::vector<std::uint8_t> b = {'N', 'G'};
    for (int chunk = 0; chunk < 24; ++chunk) {
        // The word count includes the 4-byte header, so the body is (words - 2) * 2 bytes.
        const std::uint16_t words = static_cast<std::uint16_t>(2 + rng.Next() % 1500);
        b.push_back(static_cast<std::uint8_t>(words));
        b.push_back(static_cast<std::uint8_t>(words >> 8));
        // Tags run 0x8001 to 0x8018, low byte first.
        b.push_back(static_cast<std::uint8_t>(chunk + 1));
        b.push_back(0x80);
        for (int i = 0; i < (words - 2) * 2; ++i)
            b.push_back(static_cast<std::uint8_t>(rng.Next()));
    }
    b.insert(b.end(), {0, 0, 0, 0, 'N', 'G', 'L', 'E'});
    // The trailing length counts its own 4 bytes.
    const std::uint32_t length = static_cast<std::uint32_t>(b.size() + 4);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    return Block(b.data(), b.size());
}

}  // namespace

TR2_Nivel Make(const Shape& shape, std::uint32_t seed) {
    TR2_Nivel L = synth::MakeTR4({shape.Pages, shape.LevelDataBytes, shape.Samples, 8000}, seed);
    synth::Rng rng(seed * 31 + 7);
    for (auto& s : L.Samples) {
        // 5 to 150 KB, evenly spread on a logarithmic scale.
        const double u = (rng.Next() % 10000) / 10000.0;
        s.Data = PcmWav(static_cast<std::size_t>(5000 * std::pow(30.0, u)), rng);
        // Sizes are equal because the WAV is stored uncompressed.
        s.UncompressedSize = s.CompressedSize = static_cast<std::uint32_t>(s.Data.size());
    }
    if (shape.ExtensionBlock) L.ExtensionBlock = ExtensionBlock(rng);
    return L;
}

Block NoiseWav(std::size_t n, synth::Rng& rng) {
    Block out(44 + n);
    std::uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    PutU32(p + 4, static_cast<std::uint32_t>(out.size() - 8));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    PutU32(p + 16, 16);
    PutU16(p + 20, 1);
    PutU16(p + 22, 1);
    PutU32(p + 24, kRate);
    PutU32(p + 28, kRate * 2);
    PutU16(p + 32, 2);
    PutU16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    PutU32(p + 40, static_cast<std::uint32_t>(n));
    for (std::size_t i = 44; i < out.size(); ++i) p[i] = static_cast<std::uint8_t>(rng.Next());
    return out;
}

TR2_Nivel MakeWideMap(std::uint32_t seed) {
    TR2_Nivel L = Make({9, 600000, 0, true}, seed);
    synth::Rng rng(seed + 6);
    L.SoundMap.assign(2048, -1);
    L.NumDemoData = 2048;
    L.DemoData.clear();
    L.SoundDetails.clear();
    L.Samples.clear();
    for (int slot = 0; slot < 2048; ++slot) {
        // Each fifth slot (4, 9, ...) stays -1, leaving 1639 of 2048 slots with sound.
        if (slot % 5 == 4) continue;
        const int count = 1 + slot % 2;
        // The slot points at the detail about to be appended, and that detail's first field at the
        // next free sample, since its samples follow at once.
        L.SoundMap[std::size_t(slot)] = static_cast<std::int16_t>(L.SoundDetails.size());
        L.SoundDetails.push_back(
            {static_cast<std::int16_t>(L.Samples.size()), static_cast<std::uint8_t>(rng.Next()), 8,
             static_cast<std::uint8_t>(rng.Next()), 0, static_cast<std::uint16_t>(count << 2)});
        for (int k = 0; k < count; ++k) {
            TR4_Sample s;
            s.Data = NoiseWav(2000 + rng.Next() % 7000, rng);
            s.UncompressedSize = s.CompressedSize = static_cast<std::uint32_t>(s.Data.size());
            L.Samples.push_back(std::move(s));
        }
    }
    // Counts are resynchronised with the rebuilt vectors.
    L.NumSoundDetails = static_cast<std::uint32_t>(L.SoundDetails.size());
    L.NumSamples = static_cast<std::uint32_t>(L.Samples.size());
    return L;
}

}  // namespace real
