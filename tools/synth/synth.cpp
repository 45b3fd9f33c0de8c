/*
 * Builds repeatable synthetic TR4 levels and measures their uncompressed size. MakeTR4 draws
 * everything in a fixed order from one Rng seeded once: textures, rooms, mesh words, frames, sound
 * slots, then samples. Moving any draw or adding one changes every value after it for the same
 * seed. TexturePages uses its own Rng, so texture pages depend only on the seed they are given.
 * DecompressedSize adds the chunk sizes recorded by MakeTR4, the serialized level data and the
 * sample bytes.
 */
#include "synth/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/le.h"

namespace synth {

Block TexturePages(int pages, int bytesPerPixel, std::uint32_t seed) {
    Rng rng(seed);
    // The cast before multiplying avoids int overflow. Each page is 65536 pixels, so 4 pages at 4
    // bytes per pixel is 1,048,576 bytes.
    Block out(static_cast<std::size_t>(pages) * 256 * 256 * bytesPerPixel);
    std::uint8_t* p = out.data();
    // Each page draws its own wave frequencies fx and fy, from 0.01 to about 0.035, and a base
    // level from 0 to 127.
    for (int page = 0; page < pages; ++page) {
        // Each page: a few soft shapes over a gradient, with low-amplitude noise.
        double fx = 0.01 + (rng.Next() % 100) / 4000.0, fy = 0.01 + (rng.Next() % 100) / 4000.0;
        int base = static_cast<int>(rng.Next() % 128);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                // The noise ranges from -4 to 4 and is shared by all three channels of the pixel.
                int noise = static_cast<int>(rng.Next() % 9) - 4;
                int r =
                    base + static_cast<int>(60 * std::sin(x * fx) + 40 * std::cos(y * fy)) + noise;
                int g = base / 2 + (x + y) / 4 + noise;
                int b = 128 + static_cast<int>(50 * std::sin((x + y) * fx)) + noise;
                auto c = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
                if (bytesPerPixel == 4) {
                    // The 32-bit pixels are stored as blue, green, red, then an opaque alpha.
                    p[0] = c(b), p[1] = c(g), p[2] = c(r), p[3] = 0xFF;
                } else {
                    // The high bit is set, then the top 5 bits of red, green and blue are packed
                    // in that order. For example, pure red (255, 0, 0) gives 0x8000 | 0x7C00 =
                    // 0xFC00.
                    std::uint16_t v = static_cast<std::uint16_t>(0x8000 | ((c(r) >> 3) << 10) |
                                                                 ((c(g) >> 3) << 5) | (c(b) >> 3));
                    PutU16(p, v);
                }
                p += bytesPerPixel;
            }
        }
    }
    return out;
}

namespace {

// Smoothly varying 16-bit values with noise, like mesh coordinates or animation frames.
Block SmoothWords(std::size_t words, Rng& rng) {
    Block out(words * 2);
    // The phase, from 0 to 999, shifts the sine so that mesh words and frames differ.
    double phase = rng.Next() % 1000;
    for (std::size_t i = 0; i < words; ++i) {
        // The values swing about ±900 plus 0 to 31 of noise. Negative values wrap to their
        // two's-complement 16-bit form.
        int v = static_cast<int>(900 * std::sin((i + phase) / 37.0)) +
                static_cast<int>(rng.Next() % 32);
        PutU16(out.data() + 2 * i, static_cast<std::uint16_t>(v));
    }
    return out;
}

Block WavLike(std::size_t n, Rng& rng) {
    // At least 64 bytes, so the 16-byte header always fits. The RIFF length field is the total
    // minus 8, and every byte after the header is random.
    Block out(std::max<std::size_t>(n, 64));
    std::memcpy(out.data(), "RIFF", 4);
    PutU32(out.data() + 4, static_cast<std::uint32_t>(out.size() - 8));
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    for (std::size_t i = 16; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(rng.Next());
    return out;
}

}  // namespace

TR2_Nivel MakeTR4(const Size& size, std::uint32_t seed) {
    Rng rng(seed);
    TR2_Nivel L;
    L.FormatKind = 4;
    L.VersionTag = TagTR4;
    L.NumRoomTextiles = static_cast<std::uint16_t>(size.Pages);
    L.NumObjectTextiles = 0;
    L.NumBumpTextiles = 0;
    // The 32-bit and 16-bit pages share the seed seed*3+1, so they hold the same image. The two
    // misc pages use seed*3+2.
    L.Textiles32Chunk.Data = TexturePages(size.Pages, 4, seed * 3 + 1);
    L.Textiles32Chunk.UncompressedSize = static_cast<std::uint32_t>(L.Textiles32Chunk.Data.size());
    L.Textiles16 = TexturePages(size.Pages, 2, seed * 3 + 1);
    L.Textiles16Chunk.UncompressedSize = static_cast<std::uint32_t>(L.Textiles16.size());
    L.MiscTextilesChunk.Data = TexturePages(2, 4, seed * 3 + 2);
    L.MiscTextilesChunk.UncompressedSize =
        static_cast<std::uint32_t>(L.MiscTextilesChunk.Data.size());

    // About half of the level data in rooms, the rest in mesh data and animation frames.
    constexpr std::size_t kRoomBytes = 40000;
    // Half of the level data goes to rooms of about 40000 bytes each, with at least one room. The
    // default 300000 gives 3 rooms.
    int rooms = static_cast<int>(std::max<std::size_t>(1, size.LevelDataBytes / 2 / kRoomBytes));
    L.NumRooms = static_cast<std::uint16_t>(rooms);
    L.Rooms.resize(rooms);
    for (int r = 0; r < rooms; ++r) {
        TR2_Room& room = L.Rooms[r];
        PutU32(room.RoomInfo.data(), static_cast<std::uint32_t>(r * 10240));
        auto& d = room.RoomData;
        // The vertices form a 40 x 40 grid with a 256 spacing in x and z. The height is randomly
        // 0, -256, -512 or -768.
        d.NumVertices = 1600;
        for (int i = 0; i < d.NumVertices; ++i) {
            TR2_Vertex v;
            PutU16(v.Coords.data(), static_cast<std::uint16_t>((i % 40) * 256));
            PutU16(v.Coords.data() + 2,
                   static_cast<std::uint16_t>(-256 * static_cast<int>(rng.Next() % 4)));
            PutU16(v.Coords.data() + 4, static_cast<std::uint16_t>((i / 40) * 256));
            v.Lighting = static_cast<std::int16_t>(0x4210 + (i % 40));
            v.Attributes = 0;
            v.Lighting2 = static_cast<std::int16_t>(0x7FFF - (i % 64));
            d.Vertices.push_back(v);
        }
        d.NumRectangles = 1500;
        for (int i = 0; i < d.NumRectangles; ++i) {
            // The corners a, a+1, a+41 and a+40 are neighbouring grid vertices. Since a stays
            // below 1500, a+41 never exceeds 1540, which is within the 1600 vertices.
            std::uint16_t a = static_cast<std::uint16_t>(i % 1560);
            d.Rectangles.push_back(
                {{a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 41),
                  static_cast<std::uint16_t>(a + 40)},
                 static_cast<std::uint16_t>(rng.Next() % 300)});
        }
        room.NumZSectors = 20;
        room.NumXSectors = 20;
        // This fills the 20 x 20 grid of sectors. BoxIndex advances by one every 8 sectors, offset
        // by 50 per room.
        for (int i = 0; i < 400; ++i) {
            TR2_Sector s;
            s.FloorDataIndex = static_cast<std::uint16_t>(i * 3);
            s.BoxIndex = static_cast<std::uint16_t>(r * 50 + i / 8);
            s.RoomBelow = s.RoomAbove = 0xFF;
            s.Floor = 0;
            s.Ceiling = -10;
            room.Sectors.push_back(s);
        }
        room.NumLights = 4;
        room.LightsTR4 = Block(4 * 46);
        for (auto& b : room.LightsTR4) b = static_cast<std::uint8_t>(rng.Next() % 4);
    }
    // The remainder is clamped at zero. The default gives 300000 - 120000 = 180000 bytes, split
    // into 45000 mesh words and 45000 frame words.
    std::size_t rest =
        size.LevelDataBytes > rooms * kRoomBytes ? size.LevelDataBytes - rooms * kRoomBytes : 0;
    L.NumMeshData = static_cast<std::uint32_t>(rest / 2 / 2);
    L.MeshData = SmoothWords(L.NumMeshData, rng);
    L.NumFrames = static_cast<std::uint32_t>(rest / 2 / 2);
    L.Frames = SmoothWords(L.NumFrames, rng);
    L.NumObjectTextures = 500;
    for (std::uint32_t i = 0; i < L.NumObjectTextures; ++i) {
        TR4_ObjectTexture t;
        t.Attribute = 0;
        t.TileAndFlag = static_cast<std::uint16_t>(i % size.Pages);
        t.Vertices = {0x0000, 0x00FF, 0xFFFF, 0xFF00};
        t.AreaWidth = t.AreaHeight = 63;
        L.ObjectTexturesTR4.push_back(t);
    }

    // Sounds: every other slot defined, each entry with one to three samples.
    L.SoundMap.assign(SlotCount, -1);
    std::int32_t next = 0;
    for (int slot = 0; slot < SlotCount && next < size.Samples; slot += 2) {
        TR2_SoundDetail d;
        // Each entry gets 1 to 3 samples, capped by the samples still unassigned, so the total
        // stops exactly at size.Samples.
        int count = std::min(1 + static_cast<int>(rng.Next() % 3), size.Samples - next);
        d.Sample = static_cast<std::int16_t>(next);
        d.Volume = 200;
        d.Radius = 10;
        d.Chance = 255;
        // The sample count sits in the flags from bit 2 upward, so 3 samples gives 12.
        d.Flags = static_cast<std::uint16_t>(count << 2);
        // SoundMap holds the entry's index in SoundDetails. Odd slots and slots past the last
        // sample stay at -1.
        L.SoundMap[slot] = static_cast<std::int16_t>(L.SoundDetails.size());
        L.SoundDetails.push_back(d);
        next += count;
    }
    L.NumSoundDetails = static_cast<std::uint32_t>(L.SoundDetails.size());
    for (int i = 0; i < next; ++i) {
        TR4_Sample s;
        // The length is drawn before WavLike makes its own draws. It runs from SampleBytes/2 to
        // SampleBytes/2 + SampleBytes - 1, which is 4000 to 11999 by default.
        s.Data = WavLike(size.SampleBytes / 2 + rng.Next() % size.SampleBytes, rng);
        s.UncompressedSize = s.CompressedSize = static_cast<std::uint32_t>(s.Data.size());
        L.Samples.push_back(std::move(s));
    }
    L.NumSamples = static_cast<std::uint32_t>(L.Samples.size());
    L.NumSampleIndices = L.NumSamples;
    L.SampleIndices = Block(L.NumSamples * 4);
    // The sample indices are the identity, so entry i points at byte offset... rather, value i.
    for (std::uint32_t i = 0; i < L.NumSamples; ++i) PutU32(L.SampleIndices.data() + 4 * i, i);
    return L;
}

std::size_t DecompressedSize(const TR2_Nivel& level) {
    // The 16-bit size comes from Textiles16Chunk.UncompressedSize, which MakeTR4 copies from
    // Textiles16. The level data counts at its serialized length.
    std::size_t n = level.Textiles32Chunk.UncompressedSize +
                    level.Textiles16Chunk.UncompressedSize +
                    level.MiscTextilesChunk.UncompressedSize + SerializeLevelData(level, 4).size();
    for (const auto& s : level.Samples) n += s.Data.size();
    return n;
}

}  // namespace synth
