// Synthetic TR4 levels for benchmarks and the demo level: texture pages that compress
// about as real textures do (smooth gradients with a little noise), room geometry laid out
// as grids, and sound slots with WAV-like samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trformato/trformato.h"

namespace synth {

struct Size {
    int Pages = 4;                        // 256 x 256 texture pages in the 32-bit and 16-bit chunks
    std::size_t LevelDataBytes = 300000;  // approximate length of the level data
    int Samples = 30;                     // WAV samples, spread over the sound slots
    std::size_t SampleBytes = 8000;       // approximate length of each sample
};

// n bytes of an image-like texture page set: bytesPerPixel 4 (32-bit) or 2 (16-bit).
Block TexturePages(int pages, int bytesPerPixel, std::uint32_t seed);

// A deterministic pseudo-random generator (xorshift), so that runs are repeatable.
class Rng {
  public:
    explicit Rng(std::uint32_t seed) : s_(seed ? seed : 1) {}
    std::uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }

  private:
    std::uint32_t s_;
};

// A complete TR4 level in memory (FormatKind 4) whose samples are WAV-like blocks of
// about size.SampleBytes; callers may replace them with real WAV images.
TR2_Nivel MakeTR4(const Size& size, std::uint32_t seed = 1);

// The level's uncompressed size: the four chunks' contents plus the samples.
std::size_t DecompressedSize(const TR2_Nivel& level);

}  // namespace synth
