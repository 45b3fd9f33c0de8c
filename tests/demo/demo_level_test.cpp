// The demo level made with the project loads, lists its named slots and carries samples
// that decode as real WAV files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tr_sonidos/tr_sonidos.h"
#include "trformato/soundnames.h"
#include "trformato/trformato.h"

namespace {

// A view of one sample's bytes for libsndfile's virtual I/O; pos is the read offset and starts at
// 0.
struct Memory {
    const std::uint8_t* data;
    sf_count_t size, pos = 0;
};
sf_count_t Length(void* u) {
    return static_cast<Memory*>(u)->size;
}
sf_count_t Seek(sf_count_t off, int whence, void* u) {
    auto* m = static_cast<Memory*>(u);
    // The offset is added to the start, the current position or the end, as whence says: with size
    // 100, SEEK_END and off -4 give 96.
    m->pos = (whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0) + off;
    return m->pos;
}
sf_count_t Read(void* p, sf_count_t n, void* u) {
    auto* m = static_cast<Memory*>(u);
    // Clamps the request to the bytes left, and to 0 once pos is past the end: size 100, pos 96, n
    // 10 reads 4.
    n = std::max<sf_count_t>(0, std::min(n, m->size - m->pos));
    std::memcpy(p, m->data + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}
// Reading only: nothing is ever written.
sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t Tell(void* u) {
    return static_cast<Memory*>(u)->pos;
}

TEST(DemoLevel, LoadsWithTwentyNamedSlotsWhoseSamplesDecode) {
    TR2_Nivel level;
    ASSERT_EQ(LoadLevel(level, QUENVAR_DEMO_LEVEL), LoadDone);
    ASSERT_EQ(level.FormatKind, 4);
    ASSERT_GT(level.NumRooms, 0);
    ASSERT_GT(level.Textiles32Chunk.UncompressedSize, 0u);

    // names is indexed by slot number; only slots with an entry are kept in defined.
    std::vector<std::string> names(SoundNamesHighest + 1);
    LoadSoundNames(names, SoundNamesHighest, QUENVAR_BIN_DIR "/quenvar");
    std::map<int, std::string> defined;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (SlotEntry(level, slot) != nullptr) defined[slot] = names[slot];
    EXPECT_EQ(defined.size(), 20u);
    EXPECT_EQ(defined[0], "LARA_FEET");
    EXPECT_EQ(defined[8], "LARA_FIRE");
    EXPECT_EQ(defined[105], "EXPLOSION1");
    for (const auto& [slot, name] : defined) EXPECT_FALSE(name.empty()) << "slot " << slot;
    EXPECT_EQ(SampleCount(*SlotEntry(level, 0)), 3);
    EXPECT_EQ(SampleCount(*SlotEntry(level, 10)), 3);

    int adpcm = 0, pcm = 0;
    for (const auto& s : level.Samples) {
        // Each sample gets its own Memory, so decoding starts at its first byte.
        Memory m{s.Data.data(), static_cast<sf_count_t>(s.Data.size())};
        SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
        SF_INFO info{};
        SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &m);
        // With a null handle, sf_strerror reports why the last open failed.
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.samplerate, 22050);
        EXPECT_EQ(info.channels, 1);
        EXPECT_GT(info.frames, 1000);
        std::vector<short> frames(static_cast<std::size_t>(info.frames));
        EXPECT_EQ(sf_readf_short(f, frames.data(), info.frames), info.frames);
        // A sample of pure silence, or of zeros decoded from bad data, fails here.
        EXPECT_NE(*std::max_element(frames.begin(), frames.end()), 0);
        // SF_FORMAT_SUBMASK keeps the encoding and drops the container type.
        adpcm += (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MS_ADPCM;
        pcm += (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
        sf_close(f);
    }
    EXPECT_EQ(pcm, 1);
    // Every sample must be one of the two encodings, with exactly one of them 16-bit PCM.
    EXPECT_EQ(adpcm + pcm, static_cast<int>(level.NumSamples));
}

}  // namespace
