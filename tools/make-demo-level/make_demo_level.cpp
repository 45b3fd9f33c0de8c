// Writes a small but complete TR4 level to try the program on: a few rooms with geometry,
// image-like texture pages, and twenty named sound slots whose samples are short
// synthesized sounds encoded as real WAV files (Microsoft ADPCM at 22050 Hz mono, one in
// 16-bit PCM).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "synth/synth.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace {

// Sample rate shared by Synthesize, which makes seconds * kRate frames per sound, and EncodeWav,
// which writes the same rate into each WAV header.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// The seven sound shapes Synthesize knows; its switch gives each one its own envelope and its own
// mix of noise and sine.
enum class Voice { Step, Shot, Tone, Sweep, Splash, Click, Rumble };

// A short sound of the given voice; variant changes its colour a little.
std::vector<short> Synthesize(Voice voice, double seconds, int variant) {
    // Frame count, truncated toward zero: 0.18 s gives 0.18 * 22050 = 3969 frames.
    std::vector<short> pcm(static_cast<std::size_t>(seconds * kRate));
    // The seed mixes variant and voice, so different slots and sample indices draw different
    // noise; for example, variant 8 with Shot (1) gives 8 * 7919 + 1 + 1 = 63354.
    synth::Rng rng(static_cast<std::uint32_t>(variant * 7919 + static_cast<int>(voice) + 1));
    double low = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Noise in [-1, 1] in steps of 0.001: Next() % 2001 gives 0..2000, shifted by -1000, then
        // divided by 1000.
        double noise = (static_cast<int>(rng.Next() % 2001) - 1000) / 1000.0;
        // A one-pole filter that moves low 8% of the way toward each new noise value, so it keeps
        // only slow changes; it runs for every voice, not only the ones that use it.
        low += 0.08 * (noise - low);  // a little low-pass filtered noise
        double v = 0;
        switch (voice) {
            case Voice::Step:
                v = low * 3 * std::exp(-t * 30);
                break;
            case Voice::Shot:
                v = noise * std::exp(-t * 12) + 0.4 * std::sin(2 * kPi * 90 * t) * std::exp(-t * 8);
                break;
            case Voice::Tone:
                // Pitch rises 110 Hz per variant; slot 31 (variant 31) sounds at 440 + 110 * 31 =
                // 3850 Hz.
                v = 0.5 * std::sin(2 * kPi * (440 + 110 * variant) * t) * std::exp(-t * 4);
                break;
            case Voice::Sweep:
                // The frequency term grows with t, so the pitch glides upward; the min factor
                // ramps the amplitude linearly to zero over the last 1/6 s, e.g. from t ≈ 0.033 in
                // a 0.20 s sweep.
                v = 0.5 * std::sin(2 * kPi * (300 + 900 * t) * t) *
                    std::min(1.0, 6 * (seconds - t));
                break;
            case Voice::Splash:
                v = (0.6 * low + 0.2 * noise) * std::exp(-t * 5);
                break;
            case Voice::Click:
                // A 10 ms noise burst, then an 1800 Hz ping that decays quickly.
                v = (t < 0.01 ? noise : 0) + 0.3 * std::sin(2 * kPi * 1800 * t) * std::exp(-t * 60);
                break;
            case Voice::Rumble:
                // Amplitude swings at 3 Hz between 0.2 and 1.0 of 1.5 * low.
                v = 1.5 * low * (0.6 + 0.4 * std::sin(2 * kPi * 3 * t));
                break;
        }
        // Clamped to [-1, 1], then scaled to at most ±20000, inside the 16-bit range.
        pcm[i] = static_cast<short>(std::clamp(v, -1.0, 1.0) * 20000);
    }
    return pcm;
}

// libsndfile virtual I/O over a growing byte vector.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    sf_count_t pos = 0;
};
sf_count_t VLength(void* u) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(u)->bytes.size());
}
// Seeks from the start, the cursor or the end; the result is not range-checked, so pos may pass
// the end, and a later VWrite grows the vector to reach it.
sf_count_t VSeek(sf_count_t offset, int whence, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? VLength(u) : 0;
    m->pos = base + offset;
    return m->pos;
}
sf_count_t VRead(void* ptr, sf_count_t count, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    // Copies at most what remains after pos; when pos is past the end, n is clamped to 0 and
    // nothing is copied.
    sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, VLength(u) - m->pos));
    std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}
sf_count_t VWrite(const void* ptr, sf_count_t count, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    // A write beyond the current end grows the vector first; any gap left by an earlier seek is
    // zero-filled by resize.
    if (static_cast<std::size_t>(m->pos + count) > m->bytes.size())
        m->bytes.resize(static_cast<std::size_t>(m->pos + count));
    std::memcpy(m->bytes.data() + m->pos, ptr, static_cast<std::size_t>(count));
    m->pos += count;
    return count;
}
sf_count_t VTell(void* u) {
    return static_cast<MemoryFile*>(u)->pos;
}

// Encodes mono samples as a complete WAV image in memory, as MS ADPCM or as 16-bit PCM. The bytes
// are taken only after sf_close has finished the file.
Block EncodeWav(const std::vector<short>& pcm, bool adpcm) {
    // Every callback receives &mem as its user pointer, through sf_open_virtual below.
    SF_VIRTUAL_IO io{VLength, VSeek, VRead, VWrite, VTell};
    MemoryFile mem;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (adpcm ? SF_FORMAT_MS_ADPCM : SF_FORMAT_PCM_16);
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
    // With a null handle, sf_strerror reports the error from the failed open; main catches the
    // exception and exits with status 1.
    if (f == nullptr) throw std::runtime_error(sf_strerror(nullptr));
    sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    return Block(mem.bytes.data(), mem.bytes.size());
}

// One demo sound: its SoundMap slot, the voice and length to synthesize, how many samples it gets,
// the detail's volume, radius, chance and flag bits, and pcm to choose 16-bit PCM instead of
// ADPCM.
struct DemoSlot {
    int slot;
    Voice voice;
    double seconds;
    int samples;
    std::uint8_t volume, radius, chance;
    std::uint16_t flags;  // Loop / Radio / Pitch / Variable bits
    bool pcm = false;
};

// Twenty entries; their sample counts add up to 27 samples in the level.
const DemoSlot kSlots[] = {
    {0, Voice::Step, 0.18, 3, 200, 8, 255, FlagVariable},                  // LARA_FEET
    {4, Voice::Step, 0.30, 1, 230, 8, 255, 0},                             // LARA_LAND
    {6, Voice::Click, 0.20, 1, 180, 6, 255, 0},                            // LARA_DRAW
    {7, Voice::Click, 0.20, 1, 180, 6, 255, 0},                            // LARA_HOLSTER
    {8, Voice::Shot, 0.45, 2, 255, 20, 255, FlagPitch},                    // LARA_FIRE
    {9, Voice::Click, 0.35, 1, 200, 6, 255, 0},                            // LARA_RELOAD
    {10, Voice::Sweep, 0.30, 3, 150, 12, 128, FlagVariable | FlagPitch},   // LARA_RICOCHET
    {29, Voice::Sweep, 0.25, 1, 190, 8, 255, 0},                           // LARA_JUMP
    {31, Voice::Tone, 0.40, 2, 220, 8, 255, FlagVariable},                 // LARA_INJURY
    {33, Voice::Splash, 0.60, 1, 240, 16, 255, 0},                         // LARA_SPLASH
    {45, Voice::Shot, 0.60, 1, 255, 24, 255, 0},                           // LARA_SHOTGUN
    {62, Voice::Tone, 0.30, 1, 210, 6, 255, 0, true},                      // LARA_PICKUP (PCM)
    {64, Voice::Rumble, 0.70, 1, 200, 14, 255, FlagRadio},                 // DOOR_GENERAL
    {66, Voice::Rumble, 0.80, 2, 230, 20, 200, FlagRadio | FlagVariable},  // ROCK_FALL_CRUMBLE
    {79, Voice::Splash, 1.00, 1, 160, 30, 255, FlagLoop | FlagRadio},      // WATERFALL_LOOP
    {105, Voice::Shot, 0.90, 1, 255, 40, 255, FlagRadio},                  // EXPLOSION1
    {108, Voice::Sweep, 0.20, 1, 170, 0, 255, 0},                          // MENU_ROTATE
    {109, Voice::Tone, 0.15, 1, 170, 0, 255, 0},                           // MENU_SELECT
    {111, Voice::Tone, 0.20, 1, 170, 0, 255, 0},                           // MENU_CHOOSE
    {112, Voice::Click, 0.50, 1, 120, 4, 64, FlagLoop},                    // TICK_TOCK
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-level OUT.tr4\n");
        return 2;
    }
    try {
        // The base level's sound tables are discarded right after this and rebuilt from kSlots.
        TR2_Nivel level = synth::MakeTR4({2, 60000, 0, 0}, 11);
        // Every slot starts unmapped (-1); only the slots listed in kSlots receive a detail index.
        level.SoundMap.assign(SlotCount, -1);
        level.SoundDetails.clear();
        level.Samples.clear();
        for (const DemoSlot& s : kSlots) {
            TR2_SoundDetail d;
            // Index of this detail's first sample, because its samples are appended next, one
            // after another.
            d.Sample = static_cast<std::int16_t>(level.Samples.size());
            d.Volume = s.volume;
            d.Radius = s.radius;
            d.Chance = s.chance;
            // Sample count shifted left by 2 and ORed with the flag bits: 3 samples give 3 << 2 =
            // 12.
            d.Flags = static_cast<std::uint16_t>(s.flags | (s.samples << 2));
            level.SoundMap[s.slot] = static_cast<std::int16_t>(level.SoundDetails.size());
            level.SoundDetails.push_back(d);
            for (int i = 0; i < s.samples; ++i) {
                TR4_Sample sample;
                // Variant is slot + i, so samples of one detail differ slightly; !s.pcm makes
                // every sample ADPCM except the one for slot 62.
                sample.Data = EncodeWav(Synthesize(s.voice, s.seconds, s.slot + i), !s.pcm);
                // Both sizes are the byte length of the whole WAV image.
                sample.UncompressedSize = sample.CompressedSize =
                    static_cast<std::uint32_t>(sample.Data.size());
                level.Samples.push_back(std::move(sample));
            }
        }
        level.NumSoundDetails = static_cast<std::uint32_t>(level.SoundDetails.size());
        level.NumSamples = static_cast<std::uint32_t>(level.Samples.size());
        level.NumSampleIndices = level.NumSamples;
        // Four bytes per sample: 27 samples give 108 bytes.
        level.SampleIndices = Block(level.NumSamples * 4);
        SaveLevel(level, argv[1], 4);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-demo-level: %s\n", e.what());
        return 1;
    }
    return 0;
}
