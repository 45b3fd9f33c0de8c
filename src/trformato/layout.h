// The level data described once, as functions templated on the direction: LevelReader
// fills the model from bytes, LevelWriter produces bytes from the model, and both walk the
// same description, so they cannot disagree about order, widths or which kinds carry a
// section. The tests on the kind are the writer's (below 4, above 1, equal to 3, ...);
// for the kinds 1 to 5 that the reader meets they give the same sections. TR5 (kind 5)
// takes TR4's sections with a few records of its own shape: rooms kept as blocks, 20-byte
// moveables and 40-byte object textures, longer markers, a 450-slot map.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/block.h"
#include "base/le.h"
#include "platform/exceptions.h"
#include "trformato/trformato.h"

// Reads numbers and blocks from a byte span. Running past its end raises "Read beyond end
// of file"; every count is checked against the bytes left before anything is allocated.
class LevelReader {
  public:
    static constexpr bool Reading = true;
    explicit LevelReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t Pos() const { return pos_; }
    std::size_t Left() const { return data_.size() - pos_; }
    void Need(std::uint64_t n) const {
        if (n > Left()) RaiseInOutError(IOERR_READ_BEYOND_EOF);
    }
    const std::uint8_t* Take(std::uint64_t n) {
        Need(n);
        const std::uint8_t* p = data_.data() + pos_;
        pos_ += static_cast<std::size_t>(n);
        return p;
    }

    void u8(std::uint8_t& v) { v = *Take(1); }
    void i8(std::int8_t& v) { v = static_cast<std::int8_t>(*Take(1)); }
    void u16(std::uint16_t& v) { v = GetU16(Take(2)); }
    void i16(std::int16_t& v) { v = static_cast<std::int16_t>(GetU16(Take(2))); }
    void u32(std::uint32_t& v) { v = GetU32(Take(4)); }
    void i32(std::int32_t& v) { v = static_cast<std::int32_t>(GetU32(Take(4))); }
    template <std::size_t N>
    void bytes(std::array<std::uint8_t, N>& a) {
        std::memcpy(a.data(), Take(N), N);
    }
    template <std::size_t N>
    void i16s(std::array<std::int16_t, N>& a) {
        for (auto& v : a) i16(v);
    }
    void i16s(std::vector<std::int16_t>& v, std::size_t n) {
        Need(std::uint64_t{n} * 2);
        v.resize(n);
        for (auto& x : v) i16(x);
    }
    // A block of n bytes (Block or SharedBlock).
    template <class B>
    void block(B& b, std::uint64_t n) {
        const std::uint8_t* p = Take(n);
        b = Block(p, static_cast<std::size_t>(n));
    }
    // count records of at least minSize bytes each, filled one by one by fn.
    template <class T, class F>
    void list(std::uint64_t count, std::vector<T>& v, std::size_t minSize, F&& fn) {
        Need(count * minSize);
        v.assign(static_cast<std::size_t>(count), T{});
        for (auto& r : v) fn(r);
    }
    // Every byte left, as one block.
    void rest(Block& b) { block(b, Left()); }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Appends numbers and blocks to a growing byte block.
class LevelWriter {
  public:
    static constexpr bool Reading = false;
    static constexpr std::size_t kMaxLevelBytes = INT32_MAX;
    LevelWriter() { buf_.ResizeUninit(1 << 16); }

    std::size_t Size() const { return size_; }
    const std::uint8_t* Data() const { return buf_.data(); }
    // Hands over the written bytes as a block of exactly that length.
    Block Release() {
        buf_.ResizeUninit(size_);
        size_ = 0;
        return std::move(buf_);
    }

    void u8(std::uint8_t& v) { *Grow(1) = v; }
    void i8(std::int8_t& v) { *Grow(1) = static_cast<std::uint8_t>(v); }
    void u16(std::uint16_t& v) { PutU16(Grow(2), v); }
    void i16(std::int16_t& v) { PutU16(Grow(2), static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t& v) { PutU32(Grow(4), v); }
    void i32(std::int32_t& v) { PutU32(Grow(4), static_cast<std::uint32_t>(v)); }
    template <std::size_t N>
    void bytes(std::array<std::uint8_t, N>& a) {
        std::memcpy(Grow(N), a.data(), N);
    }
    template <std::size_t N>
    void i16s(std::array<std::int16_t, N>& a) {
        for (auto& v : a) i16(v);
    }
    void i16s(std::vector<std::int16_t>& v, std::size_t n) {
        if (v.size() < n) Inconsistent();
        for (std::size_t i = 0; i < n; ++i) i16(v[i]);
    }
    void raw(const std::uint8_t* p, std::size_t n) {
        if (n) std::memcpy(Grow(n), p, n);
    }
    template <class B>
    void block(B& b, std::uint64_t n) {
        if (b.size() < n) Inconsistent();
        raw(b.data(), static_cast<std::size_t>(n));
    }
    template <class T, class F>
    void list(std::uint64_t count, std::vector<T>& v, std::size_t, F&& fn) {
        if (v.size() < count) Inconsistent();
        for (std::size_t i = 0; i < count; ++i) fn(v[i]);
    }
    void rest(Block& b) { raw(b.data(), b.size()); }

  private:
    std::uint8_t* Grow(std::size_t n) {
        // Level data never outgrows a signed 32-bit size: the memory file and the TR4 chunk
        // that carry it could not hold more. Refused before anything is copied.
        if (n > kMaxLevelBytes - size_)
            throw ETooLarge("Level too large to save: its level data would pass " +
                            std::to_string(kMaxLevelBytes) + " bytes");
        if (size_ + n > buf_.size())
            buf_.ResizeUninit(std::min(std::max(buf_.size() * 2, size_ + n), kMaxLevelBytes));
        std::uint8_t* p = buf_.data() + size_;
        size_ += n;
        return p;
    }
    [[noreturn]] static void Inconsistent() {
        throw Exception(
            "The level in memory is inconsistent: a section holds fewer records than its count");
    }

    Block buf_;
    std::size_t size_ = 0;
};

namespace layout {

// The smallest room a file can hold (every count 0), used to check NumRooms.
inline constexpr std::size_t kMinRoomSize = 16 + 4 + 5 * 2 + 2 * 2 + 2 + 2 + 2 + 2 * 2;

// The marker that opens every TR5 room, and the bytes that end TR5 level data.
inline constexpr std::array<std::uint8_t, 4> kRoomMarkTR5 = {'X', 'E', 'L', 'A'};
inline constexpr std::array<std::uint8_t, 6> kTrailerTR5 = {0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD};

// Level data whose fixed marks are not where its layout puts them: not a level of that
// layout, whatever the sizes around them say.
class EMarkMissing : public Exception {
  public:
    EMarkMissing() : Exception("A mark of the level's layout is missing") {}
};

// Reading: the mark just read must be the one the layout wants. Writing: the model's bytes
// go out as held.
template <class IO>
void Expect(bool ok) {
    if constexpr (IO::Reading)
        if (!ok) throw EMarkMissing();
}

// A count that the file stores in 16 bits, held in a wider field of the model. The writer
// refuses a value that 16 bits cannot hold rather than cut it.
template <class IO>
void u16Count(IO& io, std::uint32_t& v) {
    if constexpr (!IO::Reading)
        if (v > UINT16_MAX)
            throw Exception(
                "The level in memory is inconsistent: a count does not fit in its 16-bit field");
    std::uint16_t n = static_cast<std::uint16_t>(v);
    io.u16(n);
    v = n;
}

// TR4 and TR5 share most sections; TR5 differs in the shape of a few.
inline bool TR4Family(std::int32_t kind) {
    return kind == 4 || kind == 5;
}

// A TR5 room: "XELA", the size of what follows, and that many bytes.
template <class IO>
void RoomTR5(IO& io, TR5_Room& r) {
    std::array<std::uint8_t, 4> mark = kRoomMarkTR5;
    io.bytes(mark);
    Expect<IO>(mark == kRoomMarkTR5);
    io.u32(r.DataSize);
    io.block(r.Data, r.DataSize);
}

template <class IO>
void Room(IO& io, TR2_Room& r, std::int32_t kind) {
    io.bytes(r.RoomInfo);
    io.u32(r.NumDataWords);
    TR2_Room_Data& d = r.RoomData;
    io.u16(d.NumVertices);
    io.list(d.NumVertices, d.Vertices, kind > 1 ? 12 : 8, [&](TR2_Vertex& v) {
        io.bytes(v.Coords);
        io.i16(v.Lighting);
        if (kind > 1) {
            io.i16(v.Attributes);
            io.i16(v.Lighting2);
        }
    });
    io.u16(d.NumRectangles);
    io.list(d.NumRectangles, d.Rectangles, 10, [&](TR2_Rectangle& q) {
        for (auto& i : q.Vertices) io.u16(i);
        io.u16(q.Texture);
    });
    io.u16(d.NumTriangles);
    io.list(d.NumTriangles, d.Triangles, 8, [&](TR2_Triangle& t) {
        for (auto& i : t.Vertices) io.u16(i);
        io.u16(t.Texture);
    });
    io.u16(d.NumSprites);
    io.list(d.NumSprites, d.Sprites, 4, [&](TR2_Sprite& s) {
        io.i16(s.Vertex);
        io.i16(s.Texture);
    });
    io.u16(r.NumPortals);
    io.list(r.NumPortals, r.Portals, 32, [&](TR2_Portal& p) {
        io.u16(p.AdjoiningRoom);
        io.bytes(p.Normal);
        io.bytes(p.Vertices);
    });
    io.u16(r.NumZSectors);
    io.u16(r.NumXSectors);
    std::uint32_t sectors = std::uint32_t{r.NumZSectors} * r.NumXSectors;
    io.list(sectors, r.Sectors, 8, [&](TR2_Sector& s) {
        io.u16(s.FloorDataIndex);
        io.u16(s.BoxIndex);
        io.u8(s.RoomBelow);  // file order: RoomBelow, Floor, RoomAbove, Ceiling
        io.i8(s.Floor);
        io.u8(s.RoomAbove);
        io.i8(s.Ceiling);
    });
    io.i16(r.AmbientIntensity);
    if (kind > 1) io.i16(r.AmbientIntensity2);
    if (kind == 2) io.i16(r.LightMode);
    io.u16(r.NumLights);
    if (kind < 4) {
        io.list(r.NumLights, r.Lights, kind > 1 ? 24 : 18, [&](TR2_Light& l) {
            io.i32(l.X);
            io.i32(l.Y);
            io.i32(l.Z);
            io.u16(l.Intensity1);
            if (kind > 1) io.u16(l.Intensity2);
            io.u32(l.Fade1);
            if (kind > 1) io.u32(l.Fade2);
        });
    } else {
        io.block(r.LightsTR4, std::uint64_t{r.NumLights} * 46);
    }
    io.u16(r.NumRoomStaticMeshes);
    io.list(r.NumRoomStaticMeshes, r.RoomStaticMeshes, kind > 1 ? 20 : 18,
            [&](TR2_RoomStaticMesh& m) {
                io.u32(m.X);
                io.u32(m.Y);
                io.u32(m.Z);
                io.u16(m.Rotation);
                io.u16(m.Intensity1);
                if (kind > 1) io.u16(m.Intensity2);
                io.u16(m.MeshID);
            });
    io.i16(r.AlternateRoom);
    io.i16(r.RoomFlags);
    if (kind >= 3) io.bytes(r.RoomExtra);
}

// A TR4 level with an engine-extension block and a NumDemoData other than 0 stores no
// demo bytes: NumDemoData is then the length of its sound map.
inline bool SoundMapCounted(const TR2_Nivel& L, std::int32_t kind) {
    return kind == 4 && !L.ExtensionBlock.empty() && L.NumDemoData != 0;
}

// Everything from Reserved32 up to and including the sound map.
template <class IO>
void LevelDataToSoundMap(IO& io, TR2_Nivel& L, std::int32_t kind) {
    using u64 = std::uint64_t;
    io.bytes(L.Reserved32);
    // TR5 counts its rooms in 32 bits, the older layouts in 16.
    if (kind == 5)
        io.u32(L.NumRooms);
    else
        u16Count(io, L.NumRooms);
    if (kind == 5)
        io.list(L.NumRooms, L.RoomsTR5, 8, [&](TR5_Room& r) { RoomTR5(io, r); });
    else
        io.list(L.NumRooms, L.Rooms, kMinRoomSize, [&](TR2_Room& r) { Room(io, r, kind); });
    io.u32(L.NumFloorData);
    io.block(L.FloorData, u64{L.NumFloorData} * 2);
    io.u32(L.NumMeshData);
    io.block(L.MeshData, u64{L.NumMeshData} * 2);
    io.u32(L.NumMeshPointers);
    io.block(L.MeshPointers, u64{L.NumMeshPointers} * 4);
    io.u32(L.NumAnimations);
    if (kind < 4)
        io.block(L.Animations, u64{L.NumAnimations} * 32);
    else if (TR4Family(kind))
        io.block(L.AnimationsTR4, u64{L.NumAnimations} * 40);
    io.u32(L.NumStateChanges);
    io.block(L.StateChanges, u64{L.NumStateChanges} * 6);
    io.u32(L.NumAnimDispatches);
    io.block(L.AnimDispatches, u64{L.NumAnimDispatches} * 8);
    io.u32(L.NumAnimCommands);
    io.block(L.AnimCommands, u64{L.NumAnimCommands} * 2);
    io.u32(L.NumMeshTrees);
    io.block(L.MeshTrees, u64{L.NumMeshTrees} * 4);
    io.u32(L.NumFrames);
    io.block(L.Frames, u64{L.NumFrames} * 2);
    io.u32(L.NumMoveables);
    io.list(L.NumMoveables, L.Moveables, kind == 5 ? 20 : 18, [&](TR2_Moveable& m) {
        io.u32(m.ObjectID);
        io.u16(m.NumMeshes);
        io.u16(m.StartingMesh);
        io.u32(m.MeshTree);
        io.u32(m.FrameOffset);
        io.u16(m.Animation);
        if (kind == 5) io.u16(m.Filler);
    });
    io.u32(L.NumStaticMeshes);
    io.block(L.StaticMeshes, u64{L.NumStaticMeshes} * 32);
    if (kind < 3) {  // TR1 and TR2 keep their object textures here
        io.u32(L.NumObjectTextures);
        io.block(L.ObjectTextures, u64{L.NumObjectTextures} * 20);
    }
    if (kind == 4) io.bytes(L.SpriteMarker);
    if (kind == 5) io.bytes(L.SpriteMarkerTR5);
    io.u32(L.NumSpriteTextures);
    io.block(L.SpriteTextures, u64{L.NumSpriteTextures} * 16);
    io.u32(L.NumSpriteSequences);
    io.block(L.SpriteSequences, u64{L.NumSpriteSequences} * 8);
    io.u32(L.NumCameras);
    io.block(L.Cameras, u64{L.NumCameras} * 16);
    if (TR4Family(kind)) {
        io.u32(L.NumFlybyCameras);
        io.block(L.FlybyCameras, u64{L.NumFlybyCameras} * 40);
    }
    io.u32(L.NumSoundSources);
    io.list(L.NumSoundSources, L.SoundSources, 16, [&](TR2_SoundSource& s) {
        io.i32(s.X);
        io.i32(s.Y);
        io.i32(s.Z);
        io.u16(s.SoundID);
        io.u16(s.Flags);
    });
    io.u32(L.NumBoxes);
    if (kind > 1)
        io.block(L.Boxes, u64{L.NumBoxes} * 8);
    else if (kind == 1)
        io.block(L.BoxesTR1, u64{L.NumBoxes} * 20);
    io.u32(L.NumOverlaps);
    io.block(L.Overlaps, u64{L.NumOverlaps} * 2);
    // Zones have no count of their own: one record per box.
    if (L.NumBoxes != 0) {
        if (kind > 1)
            io.block(L.Zones, u64{L.NumBoxes} * 20);
        else if (kind == 1)
            io.block(L.Zones, u64{L.NumBoxes} * 12);
    }
    io.u32(L.NumAnimatedTextures);
    io.block(L.AnimatedTextures, u64{L.NumAnimatedTextures} * 2);
    if (kind == 4) io.bytes(L.TextureMarker);
    if (kind == 5) io.bytes(L.TextureMarkerTR5);
    if (kind == 3) {  // TR3 keeps its object textures after the animated textures
        io.u32(L.NumObjectTextures);
        io.block(L.ObjectTextures, u64{L.NumObjectTextures} * 20);
    }
    if (TR4Family(kind)) {
        io.u32(L.NumObjectTextures);
        const std::size_t width = kind == 5 ? 40 : 38;
        io.list(L.NumObjectTextures, L.ObjectTexturesTR4, width, [&](TR4_ObjectTexture& t) {
            io.u16(t.Attribute);
            io.u16(t.TileAndFlag);
            io.u16(t.NewFlags);
            for (auto& v : t.Vertices) io.u32(v);
            io.u32(t.AreaX);
            io.u32(t.AreaY);
            io.u32(t.AreaWidth);
            io.u32(t.AreaHeight);
            if (kind == 5) io.u16(t.Filler);
        });
    }
    io.u32(L.NumItems);
    io.list(L.NumItems, L.Items, kind > 1 ? 24 : 22, [&](TR2_Item& it) {
        io.i16(it.ObjectID);
        io.i16(it.Room);
        io.i32(it.X);
        io.i32(it.Y);
        io.i32(it.Z);
        io.i16(it.Angle);
        io.i16(it.Intensity1);
        if (kind > 1) io.i16(it.Intensity2);
        io.u16(it.Flags);
    });
    if (kind < 4) io.bytes(L.LightMap);
    if (kind == 1) io.bytes(L.Palette8);
    if (TR4Family(kind)) {
        io.u32(L.NumAIObjects);
        io.block(L.AIObjects, u64{L.NumAIObjects} * 24);
    }
    if (kind < 4) {
        io.u16(L.NumCinematicFrames);
        io.block(L.CinematicFrames, u64{L.NumCinematicFrames} * 16);
    }
    io.u16(L.NumDemoData);
    if (!SoundMapCounted(L, kind)) io.block(L.DemoData, L.NumDemoData);
    if (kind == 1) io.i16s(L.SoundMapTR1);
    if (kind > 1)
        io.i16s(L.SoundMap, SoundMapCounted(L, kind) ? L.NumDemoData
                            : kind == 5              ? SlotCountTR5
                                                     : SlotCount);
}

// The sound details and what follows them, to the end of the level data.
template <class IO>
void LevelDataAfterSoundMap(IO& io, TR2_Nivel& L, std::int32_t kind) {
    io.u32(L.NumSoundDetails);
    io.list(L.NumSoundDetails, L.SoundDetails, 8, [&](TR2_SoundDetail& d) {
        io.i16(d.Sample);
        io.u8(d.Volume);
        io.u8(d.Radius);
        io.u8(d.Chance);
        io.u8(d.Pitch);
        io.u16(d.Flags);
    });
    if (kind == 1) {
        io.u32(L.NumRawSampleBytes);
        io.block(L.RawSamples, L.NumRawSampleBytes);
    }
    io.u32(L.NumSampleIndices);
    io.block(L.SampleIndices, std::uint64_t{L.NumSampleIndices} * 4);
    if (TR4Family(kind)) io.bytes(L.Trailer);
    if (kind == 5) Expect<IO>(L.Trailer == kTrailerTR5);
}

template <class IO>
void LevelData(IO& io, TR2_Nivel& L, std::int32_t kind) {
    LevelDataToSoundMap(io, L, kind);
    LevelDataAfterSoundMap(io, L, kind);
}

// The head of the TR1 to TR3 layouts, after the version tag.
template <class IO>
void Head(IO& io, TR2_Nivel& L, std::int32_t kind) {
    if (kind > 1) {
        io.bytes(L.Palette8);
        io.bytes(L.Palette16);
    }
    io.i32(L.NumTextiles);
    // Taken as unsigned: a negative count is an impossible one, larger than any file, and
    // not zero textiles.
    const std::uint64_t textiles = static_cast<std::uint32_t>(L.NumTextiles);
    io.block(L.Textiles8, textiles * 65536);
    if (kind > 1) io.block(L.Textiles16, textiles * 131072);
}

// A TR1 to TR3 file after its version tag: the head, the level data and the bytes that
// follow it.
template <class IO>
void ClassicFile(IO& io, TR2_Nivel& L, std::int32_t kind) {
    Head(io, L, kind);
    LevelData(io, L, kind);
    io.rest(L.Appended);
}

}  // namespace layout
