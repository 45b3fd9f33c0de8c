// TR4 levels shaped like the ones users really open: texture chunks of the sizes such
// levels carry (image-like pages as in the synthetic levels), level data of the same
// length, and 60 PCM samples of 5 to 150 KB; the large one ends with an engine-extension
// block, as levels made with the extended engine do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/synth.h"
#include "trformato/trformato.h"

namespace real {

struct Shape {
    int Pages;                   // 256 x 256 pages in the 32-bit and the 16-bit chunk
    std::size_t LevelDataBytes;  // about the length of the level data
    int Samples;                 // PCM WAV samples of 5 to 150 KB
    bool ExtensionBlock;         // an engine-extension block after the samples
};

// A typical community level: 1.8 + 0.9 + 0.5 MB of textures, 0.5 MB of level data.
inline constexpr Shape kCommunity = {7, 500000, 60, false};
// A large level of the extended engine: 9.2 + 4.6 + 0.5 MB of textures, 1.6 MB of level
// data and an extension block.
inline constexpr Shape kLargeExtended = {35, 1600000, 60, true};

TR2_Nivel Make(const Shape& shape, std::uint32_t seed);

// A large community level with a 2048-slot map: 1639 slots with sound (one or two samples
// each, 2 to 9 KB of noise), textures of a large level and an extension block; about 16 MB
// decompressed.
TR2_Nivel MakeWideMap(std::uint32_t seed);

// A 16-bit mono PCM WAV image at 22050 Hz of n bytes of noise.
Block NoiseWav(std::size_t n, synth::Rng& rng);

}  // namespace real
