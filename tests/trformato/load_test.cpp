// Reading levels of the four layouts: the sound set, the sections around it, and where
// each field of the records handled one by one comes from in the file.

#include <filesystem>

#include "level_test_util.h"

namespace {

using namespace lt;

// Each instance of this fixture runs with one entry of kLayouts as its parameter. It inherits the
// recording message box and the temporary folder from LevelTest.
class LoadEachLayout : public LevelTestP<Layout> {};

// A level is built from SoundSpec and loaded through LoadOk, which expects LoadDone and no message
// box. Each field read is then compared with the bytes at its named offset, taken from the file
// itself or, for TR4, from the decompressed level data, both through DataView.
TEST_P(LoadEachLayout, ReadsTheSoundSetAndASpreadOfSections) {
    const Layout& lay = GetParam();
    const int k = lay.Kind;
    fx::Spec spec = SoundSpec(lay);
    fx::Built built = fx::Build(spec);
    TR2_Nivel L = LoadOk(built.Bytes);
    DataView v(built, k);
    // Every counted section in the spec holds Records entries, so expected lengths are n times the
    // record width. For example, with n = 3, FloorData is 6 bytes after its 4-byte count.
    const std::size_t n = static_cast<std::size_t>(spec.Records);

    EXPECT_EQ(L.FormatKind, k);
    EXPECT_EQ(L.VersionTag, lay.Tag);

    // The sound set.
    ASSERT_EQ(L.NumSoundDetails, spec.Details.size());
    ASSERT_EQ(L.SoundDetails.size(), spec.Details.size());
    for (std::size_t i = 0; i < spec.Details.size(); ++i) {
        const fx::Detail& d = spec.Details[i];
        const TR2_SoundDetail& got = L.SoundDetails[i];
        EXPECT_EQ(got.Sample, d.Sample) << i;
        EXPECT_EQ(got.Volume, d.Volume) << i;
        EXPECT_EQ(got.Radius, d.Radius) << i;
        EXPECT_EQ(got.Chance, d.Chance) << i;
        EXPECT_EQ(got.Pitch, d.Pitch) << i;
        EXPECT_EQ(got.Flags, d.Flags) << i;
    }
    // TR1 stores only 256 map slots, so SoundMapTR1 is compared with the first 256 entries of the
    // spec's map. The other layouts compare the whole map.
    if (k == 1) {
        EXPECT_EQ(std::vector<std::int16_t>(L.SoundMapTR1.begin(), L.SoundMapTR1.end()),
                  std::vector<std::int16_t>(spec.SoundMap.begin(), spec.SoundMap.begin() + 256));
    } else {
        EXPECT_EQ(L.SoundMap, spec.SoundMap);
    }
    // SoundSpec keeps samples only for TR4. Each sample's stored compressed and uncompressed sizes
    // must both equal its byte length in the spec.
    if (k == 4) {
        ASSERT_EQ(L.NumSamples, spec.Samples.size());
        ASSERT_EQ(L.Samples.size(), spec.Samples.size());
        for (std::size_t i = 0; i < spec.Samples.size(); ++i) {
            EXPECT_EQ(ToBytes(L.Samples[i].Data), spec.Samples[i]) << i;
            EXPECT_EQ(L.Samples[i].CompressedSize, spec.Samples[i].size()) << i;
            EXPECT_EQ(L.Samples[i].UncompressedSize, spec.Samples[i].size()) << i;
        }
    } else {
        EXPECT_EQ(L.NumSamples, 0u);
        EXPECT_TRUE(L.Samples.empty());
    }

    // Head and envelope.
    if (k < 4) {
        EXPECT_EQ(L.NumTextiles, spec.Textiles);
        EXPECT_EQ(ToBytes(L.Textiles8), v.Section("Textiles8", 0, 65536));
        // Textiles16 and Palette16 are checked only from TR2 on, so TR1 skips them.
        if (k > 1) {
            EXPECT_EQ(ToBytes(L.Textiles16), v.Section("Textiles16", 0, 131072));
            EXPECT_EQ(ToBytes(L.Palette16), v.Section("Palette16", 0, 1024));
        }
        EXPECT_EQ(ToBytes(L.Palette8), v.Section("Palette8", 0, 768));  // TR1: after LightMap
    } else {
        EXPECT_EQ(L.NumRoomTextiles, spec.Textiles);
        EXPECT_EQ(L.NumObjectTextiles, 1);
        EXPECT_EQ(L.NumBumpTextiles, 2);
        // ReadChunk inflates each TR4 chunk at its recorded offset without the reader under test.
        // The loaded data and CompressedSize fields are therefore checked against the file itself.
        // The geometry chunk's uncompressed size must equal the level data that DataView reads
        // from.
        StoredChunk t32 = ReadChunk(built.Bytes, built.Offset("Textiles32Chunk"));
        StoredChunk t16 = ReadChunk(built.Bytes, built.Offset("Textiles16Chunk"));
        StoredChunk misc = ReadChunk(built.Bytes, built.Offset("MiscTextilesChunk"));
        StoredChunk geo = ReadChunk(built.Bytes, built.Offset("GeometryChunk"));
        EXPECT_EQ(ToBytes(L.Textiles32Chunk.Data), t32.Contents);
        EXPECT_EQ(ToBytes(L.Textiles16), t16.Contents);
        EXPECT_EQ(ToBytes(L.MiscTextilesChunk.Data), misc.Contents);
        EXPECT_EQ(L.Textiles32Chunk.CompressedSize, t32.CompressedSize);
        EXPECT_EQ(L.MiscTextilesChunk.UncompressedSize, misc.Contents.size());
        EXPECT_EQ(L.GeometryChunk.UncompressedSize, built.LevelData.size());
        EXPECT_EQ(L.GeometryChunk.CompressedSize, geo.CompressedSize);
        EXPECT_EQ(ToBytes(L.SpriteMarker), v.Section("SpriteMarker", 0, 3));
        EXPECT_EQ(ToBytes(L.TextureMarker), v.Section("TextureMarker", 0, 4));
        // A skip of 4 passes the 32-bit count that leads the section. TR4 flyby cameras take 40
        // bytes each and AI objects 24.
        EXPECT_EQ(ToBytes(L.FlybyCameras), v.Section("FlybyCameras", 4, n * 40));
        EXPECT_EQ(ToBytes(L.AIObjects), v.Section("AIObjects", 4, n * 24));
        EXPECT_EQ(ToBytes(L.Trailer), v.Section("Trailer", 0, 6));
    }

    // Level data, first to last.
    EXPECT_EQ(ToBytes(L.Reserved32), v.Section("Reserved32", 0, 4));
    ASSERT_EQ(L.NumRooms, spec.Rooms);
    ASSERT_EQ(L.Rooms.size(), static_cast<std::size_t>(spec.Rooms));
    EXPECT_EQ(ToBytes(L.Rooms[1].RoomInfo), v.Section("Rooms[1].RoomInfo", 0, 16));
    EXPECT_EQ(L.NumFloorData, n);
    EXPECT_EQ(ToBytes(L.FloorData), v.Section("FloorData", 4, n * 2));
    EXPECT_EQ(ToBytes(L.MeshPointers), v.Section("MeshPointers", 4, n * 4));
    // Animation records are 32 bytes before TR4 and 40 bytes in TR4. Whichever vector the layout
    // does not use must stay empty.
    if (k < 4) {
        EXPECT_EQ(ToBytes(L.Animations), v.Section("Animations", 4, n * 32));
        EXPECT_TRUE(L.AnimationsTR4.empty());
    } else {
        EXPECT_EQ(ToBytes(L.AnimationsTR4), v.Section("AnimationsTR4", 4, n * 40));
        EXPECT_TRUE(L.Animations.empty());
    }
    EXPECT_EQ(ToBytes(L.AnimCommands), v.Section("AnimCommands", 4, n * 2));
    EXPECT_EQ(ToBytes(L.Frames), v.Section("Frames", 4, n * 2));
    EXPECT_EQ(ToBytes(L.StaticMeshes), v.Section("StaticMeshes", 4, n * 32));
    EXPECT_EQ(L.NumObjectTextures, n);
    if (k < 4) {  // TR1, TR2 after the static meshes; TR3 after the animated textures
        EXPECT_EQ(ToBytes(L.ObjectTextures), v.Section("ObjectTextures", 4, n * 20));
    } else {
        // TR4 object textures are read into separate records, so only their count is checked here.
        // FieldPlacement checks their fields.
        EXPECT_EQ(L.ObjectTexturesTR4.size(), n);
    }
    EXPECT_EQ(ToBytes(L.Cameras), v.Section("Cameras", 4, n * 16));
    EXPECT_EQ(L.NumBoxes, static_cast<std::uint32_t>(spec.Boxes));
    const std::size_t boxes = static_cast<std::size_t>(spec.Boxes);
    // TR1 boxes are 20 bytes each, later layouts 8. Zones have no count ahead of them (skip 0) and
    // their length follows the box count. For example, 4 boxes give 48 bytes of zones in TR1 and
    // 80 otherwise.
    if (k == 1) {
        EXPECT_EQ(ToBytes(L.BoxesTR1), v.Section("BoxesTR1", 4, boxes * 20));
        EXPECT_TRUE(L.Boxes.empty());
    } else {
        EXPECT_EQ(ToBytes(L.Boxes), v.Section("Boxes", 4, boxes * 8));
        EXPECT_TRUE(L.BoxesTR1.empty());
    }
    EXPECT_EQ(ToBytes(L.Overlaps), v.Section("Overlaps", 4, n * 2));
    EXPECT_EQ(ToBytes(L.Zones), v.Section("Zones", 0, boxes * (k == 1 ? 12 : 20)));
    EXPECT_EQ(ToBytes(L.AnimatedTextures), v.Section("AnimatedTextures", 4, n * 2));
    EXPECT_EQ(L.Items.size(), n);
    // The 8192-byte LightMap and the cinematic frames are checked only before TR4. Cinematic
    // frames and demo data carry a 2-byte count (skip 2), unlike the 4-byte counts elsewhere.
    if (k < 4) {
        EXPECT_EQ(ToBytes(L.LightMap), v.Section("LightMap", 0, 8192));
        EXPECT_EQ(L.NumCinematicFrames, n);
        EXPECT_EQ(ToBytes(L.CinematicFrames), v.Section("CinematicFrames", 2, n * 16));
    }
    EXPECT_EQ(L.NumDemoData, n);
    EXPECT_EQ(ToBytes(L.DemoData), v.Section("DemoData", 2, n));
    // Raw samples, n bytes after a 4-byte count, are checked only in TR1.
    if (k == 1) {
        EXPECT_EQ(ToBytes(L.RawSamples), v.Section("RawSamples", 4, n));
    }
    EXPECT_EQ(L.NumSampleIndices, n);
    EXPECT_EQ(ToBytes(L.SampleIndices), v.Section("SampleIndices", 4, n * 4));
}

// LayoutName gives each instance its layout's name, such as TR3b, as the test suffix.
INSTANTIATE_TEST_SUITE_P(Layouts, LoadEachLayout, ::testing::ValuesIn(kLayouts), LayoutName);

// Each field of the records that are handled one by one is checked against the bytes at
// its place in the file: the record widths of each layout (TR1's narrower vertices,
// lights, static meshes and items), the sector bytes' file order, the room fields that
// only some layouts carry.
class FieldPlacement : public LevelTestP<Layout> {};

// Each offset skips a section's count and its record 0, so the check lands on record 1. A reader
// using the wrong record width for a layout reads record 1 from shifted bytes and fails here.
TEST_P(FieldPlacement, EachFieldComesFromItsPlaceInTheFile) {
    const int k = GetParam().Kind;
    fx::Spec spec = SoundSpec(GetParam());
    fx::Built built = fx::Build(spec);
    TR2_Nivel L = LoadOk(built.Bytes);
    DataView v(built, k);
    const fx::Bytes& b = v.Bytes;
    ASSERT_EQ(L.Rooms.size(), 2u);
    const TR2_Room& room = L.Rooms[1];

    EXPECT_EQ(room.NumDataWords, U32(b, v.At("Rooms[1].NumDataWords")));

    ASSERT_EQ(room.RoomData.Vertices.size(), 2u);
    // Vertices are 8 bytes in TR1 and 12 later. Record 1 begins after the 2-byte count and one
    // record: at start + 10 in TR1 and at start + 14 otherwise.
    const std::size_t vw = k == 1 ? 8 : 12;
    std::size_t at = v.At("Rooms[1].Vertices") + 2 + vw;
    const TR2_Vertex& vx = room.RoomData.Vertices[1];
    EXPECT_EQ(ToBytes(vx.Coords), Slice(b, at, 6));
    EXPECT_EQ(vx.Lighting, S16(b, at + 6));
    // Attributes and Lighting2 are not read in TR1, so the loaded values must be zero there.
    EXPECT_EQ(vx.Attributes, k > 1 ? S16(b, at + 8) : 0);
    EXPECT_EQ(vx.Lighting2, k > 1 ? S16(b, at + 10) : 0);

    // The record widths skipped here are 10 for rectangles (four indices and a texture), 8 for
    // triangles, 4 for sprites and 32 for portals. The portal width is 2 for the room, 6 for the
    // normal and 24 for the vertices.
    at = v.At("Rooms[1].Rectangles") + 2 + 10;
    const TR2_Rectangle& q = room.RoomData.Rectangles.at(1);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(q.Vertices[i], U16(b, at + 2 * i));
    EXPECT_EQ(q.Texture, U16(b, at + 8));
    at = v.At("Rooms[1].Triangles") + 2 + 8;
    const TR2_Triangle& t = room.RoomData.Triangles.at(1);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t.Vertices[i], U16(b, at + 2 * i));
    EXPECT_EQ(t.Texture, U16(b, at + 6));
    at = v.At("Rooms[1].Sprites") + 2 + 4;
    EXPECT_EQ(room.RoomData.Sprites.at(1).Vertex, S16(b, at));
    EXPECT_EQ(room.RoomData.Sprites.at(1).Texture, S16(b, at + 2));
    at = v.At("Rooms[1].Portals") + 2 + 32;
    const TR2_Portal& p = room.Portals.at(1);
    EXPECT_EQ(p.AdjoiningRoom, U16(b, at));
    EXPECT_EQ(ToBytes(p.Normal), Slice(b, at + 2, 6));
    EXPECT_EQ(ToBytes(p.Vertices), Slice(b, at + 8, 24));

    // Sectors: file bytes 5 to 8 are RoomBelow, Floor, RoomAbove, Ceiling.
    EXPECT_EQ(room.NumZSectors, spec.ZSectors);
    EXPECT_EQ(room.NumXSectors, spec.XSectors);
    // Sectors are 8 bytes with no count at their named offset, so sector i begins at start + 8·i.
    // Floor and Ceiling are signed bytes; RoomBelow and RoomAbove are compared unsigned.
    ASSERT_EQ(room.Sectors.size(), 6u);
    for (std::size_t i = 0; i < room.Sectors.size(); ++i) {
        at = v.At("Rooms[1].Sectors") + 8 * i;
        const TR2_Sector& s = room.Sectors[i];
        EXPECT_EQ(s.FloorDataIndex, U16(b, at)) << i;
        EXPECT_EQ(s.BoxIndex, U16(b, at + 2)) << i;
        EXPECT_EQ(s.RoomBelow, b[at + 4]) << i;
        EXPECT_EQ(s.Floor, static_cast<std::int8_t>(b[at + 5])) << i;
        EXPECT_EQ(s.RoomAbove, b[at + 6]) << i;
        EXPECT_EQ(s.Ceiling, static_cast<std::int8_t>(b[at + 7])) << i;
    }

    // AmbientIntensity2 is read from TR2 on and LightMode in TR2 only. Otherwise both must be
    // zero.
    EXPECT_EQ(room.AmbientIntensity, S16(b, v.At("Rooms[1].AmbientIntensity")));
    EXPECT_EQ(room.AmbientIntensity2, k > 1 ? S16(b, v.At("Rooms[1].AmbientIntensity2")) : 0);
    EXPECT_EQ(room.LightMode, k == 2 ? S16(b, v.At("Rooms[1].LightMode")) : 0);

    if (k < 4) {
        // Lights are 18 bytes in TR1 and 24 later. TR1 puts one 32-bit fade at +14 and must leave
        // Intensity2 and Fade2 zero. Later layouts put Intensity2 at +14 and two fades at +16 and
        // +20.
        const std::size_t lw = k == 1 ? 18 : 24;
        at = v.At("Rooms[1].Lights") + 2 + lw;
        const TR2_Light& l = room.Lights.at(1);
        EXPECT_EQ(l.X, S32(b, at));
        EXPECT_EQ(l.Y, S32(b, at + 4));
        EXPECT_EQ(l.Z, S32(b, at + 8));
        EXPECT_EQ(l.Intensity1, U16(b, at + 12));
        if (k == 1) {
            EXPECT_EQ(l.Fade1, U32(b, at + 14));
            EXPECT_EQ(l.Intensity2, 0);
            EXPECT_EQ(l.Fade2, 0u);
        } else {
            EXPECT_EQ(l.Intensity2, U16(b, at + 14));
            EXPECT_EQ(l.Fade1, U32(b, at + 16));
            EXPECT_EQ(l.Fade2, U32(b, at + 20));
        }
        EXPECT_TRUE(room.LightsTR4.empty());
    } else {
        // TR4 lights are kept as raw bytes: two 46-byte lights after the 2-byte count.
        EXPECT_EQ(ToBytes(room.LightsTR4), v.Section("Rooms[1].LightsTR4", 2, 2 * 46));
        EXPECT_TRUE(room.Lights.empty());
    }

    // Static meshes are 18 bytes in TR1 and 20 later. MeshID is the last 16-bit field, so its
    // offset follows the width: +16 in TR1 and +18 otherwise.
    const std::size_t mw = k == 1 ? 18 : 20;
    at = v.At("Rooms[1].RoomStaticMeshes") + 2 + mw;
    const TR2_RoomStaticMesh& m = room.RoomStaticMeshes.at(1);
    EXPECT_EQ(m.X, U32(b, at));
    EXPECT_EQ(m.Z, U32(b, at + 8));
    EXPECT_EQ(m.Rotation, U16(b, at + 12));
    EXPECT_EQ(m.Intensity1, U16(b, at + 14));
    EXPECT_EQ(m.Intensity2, k > 1 ? U16(b, at + 16) : 0);
    EXPECT_EQ(m.MeshID, U16(b, at + mw - 2));

    EXPECT_EQ(room.AlternateRoom, S16(b, v.At("Rooms[1].AlternateRoom")));
    EXPECT_EQ(room.RoomFlags, S16(b, v.At("Rooms[1].RoomFlags")));
    // RoomExtra, three bytes, is checked only from TR3 on.
    if (k >= 3) {
        EXPECT_EQ(ToBytes(room.RoomExtra), v.Section("Rooms[1].RoomExtra", 0, 3));
    }

    // Moveables are 18 bytes after a 4-byte count, so record 1 starts 22 bytes into the section.
    at = v.At("Moveables") + 4 + 18;
    const TR2_Moveable& mv = L.Moveables.at(1);
    EXPECT_EQ(mv.ObjectID, U32(b, at));
    EXPECT_EQ(mv.NumMeshes, U16(b, at + 4));
    EXPECT_EQ(mv.StartingMesh, U16(b, at + 6));
    EXPECT_EQ(mv.MeshTree, U32(b, at + 8));
    EXPECT_EQ(mv.FrameOffset, U32(b, at + 12));
    EXPECT_EQ(mv.Animation, U16(b, at + 16));

    // Sound sources are 16 bytes each. Only Y, SoundID and Flags of record 1 are checked.
    at = v.At("SoundSources") + 4 + 16;
    const TR2_SoundSource& ss = L.SoundSources.at(1);
    EXPECT_EQ(ss.Y, S32(b, at + 4));
    EXPECT_EQ(ss.SoundID, U16(b, at + 12));
    EXPECT_EQ(ss.Flags, U16(b, at + 14));

    // Items are 22 bytes in TR1, which has no Intensity2, and 24 later. Flags is the last field:
    // at +20 in TR1 and at +22 otherwise.
    const std::size_t iw = k == 1 ? 22 : 24;
    at = v.At("Items") + 4 + iw;
    const TR2_Item& it = L.Items.at(1);
    EXPECT_EQ(it.ObjectID, S16(b, at));
    EXPECT_EQ(it.Room, S16(b, at + 2));
    EXPECT_EQ(it.X, S32(b, at + 4));
    EXPECT_EQ(it.Z, S32(b, at + 12));
    EXPECT_EQ(it.Angle, S16(b, at + 16));
    EXPECT_EQ(it.Intensity1, S16(b, at + 18));
    EXPECT_EQ(it.Intensity2, k > 1 ? S16(b, at + 20) : 0);
    EXPECT_EQ(it.Flags, U16(b, at + iw - 2));

    if (k == 4) {
        // TR4 object textures are 38 bytes. Three 16-bit fields come first, then four 32-bit
        // vertices at +6 to +21, then area fields from +22, with AreaHeight at +34.
        at = v.At("ObjectTexturesTR4") + 4 + 38;
        const TR4_ObjectTexture& o = L.ObjectTexturesTR4.at(1);
        EXPECT_EQ(o.Attribute, U16(b, at));
        EXPECT_EQ(o.TileAndFlag, U16(b, at + 2));
        EXPECT_EQ(o.NewFlags, U16(b, at + 4));
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(o.Vertices[i], U32(b, at + 6 + 4 * i));
        EXPECT_EQ(o.AreaX, U32(b, at + 22));
        EXPECT_EQ(o.AreaHeight, U32(b, at + 34));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FieldPlacement, ::testing::ValuesIn(kLayouts), LayoutName);

class LoadTR1 : public LevelTest {};

// The TR1 map sends every seventh slot to itself, sets the others to -1 and sends slot 255 to 4.
// SoundMapTR1 must keep the 256 entries as written. SoundMap must hold the same list padded with
// -1 to 370 slots.
TEST_F(LoadTR1, ShowsItsOwnMapInTheSlotListAndKeepsItInSoundMapTR1) {
    fx::Spec spec = SoundSpec(kLayouts[0]);
    for (int i = 0; i < 256; ++i)
        spec.SoundMap[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 7 == 0 ? i : -1);
    spec.SoundMap[255] = 4;
    TR2_Nivel L = LoadOk(fx::Build(spec).Bytes);
    std::vector<std::int16_t> expected(spec.SoundMap.begin(), spec.SoundMap.begin() + 256);
    EXPECT_EQ(std::vector<std::int16_t>(L.SoundMapTR1.begin(), L.SoundMapTR1.end()), expected);
    expected.resize(370, -1);
    EXPECT_EQ(L.SoundMap, expected);
}

// The reader fills a fresh record: nothing of the level opened before survives a read.
TEST_F(LevelTest, ANewReadReplacesTheWholeLevel) {
    // L is loaded from a TR4 level first, so it holds samples and chunk descriptors. Each classic
    // level is then read both into a fresh record and into a copy of L. The two must compare
    // equal, with no samples and a zero geometry chunk size left over.
    TR2_Nivel L = LoadOk(fx::Build(fx::TypicalTR4()).Bytes);
    ASSERT_FALSE(L.Samples.empty());
    for (const Layout& lay : kClassicLayouts) {
        fx::Spec spec;
        spec.Kind = lay.Kind;
        spec.Tag = lay.Tag;
        spec.Seed = 9;
        std::string path = Put(fx::Build(spec).Bytes, std::string(lay.Name) + ".bin");
        TR2_Nivel fresh;
        ASSERT_EQ(LoadLevel(fresh, path), LoadDone);
        TR2_Nivel reused = L;
        ASSERT_EQ(LoadLevel(reused, path), LoadDone);
        EXPECT_TRUE(reused == fresh) << lay.Name;
        EXPECT_TRUE(reused.Samples.empty()) << lay.Name;
        EXPECT_EQ(reused.GeometryChunk.CompressedSize, 0u) << lay.Name;
    }
}

// Sections and rooms with no records: each writes its count alone and the next section
// follows at once. The last section still reads right, and the file saves back unchanged.
struct EmptyCase {
    // Each case pairs a name with an edit that empties one kind of section or room content in a
    // spec.
    const char* Name;
    void (*Apply)(fx::Spec&);
};
const EmptyCase kEmptyCases[] = {
    {"NoRooms", [](fx::Spec& s) { s.Rooms = 0; }},
    {"ZeroZSectors", [](fx::Spec& s) { s.ZSectors = 0; }},
    {"ZeroXSectors", [](fx::Spec& s) { s.XSectors = 0; }},
    {"NoSectorGrid",
     [](fx::Spec& s) {
         s.ZSectors = 0;
         s.XSectors = 0;
     }},
    {"NoRecords", [](fx::Spec& s) { s.Records = 0; }},  // AnimCommands, MeshTrees... 0
    {"NoBoxes", [](fx::Spec& s) { s.Boxes = 0; }},      // and no zones
    {"NoTextiles", [](fx::Spec& s) { s.Textiles = 0; }},
    {"NoSoundSet",
     [](fx::Spec& s) {
         s.SoundMap.clear();
         s.Details.clear();
         s.Samples.clear();
     }},
};

// With this PrintTo, gtest shows the case's name for a parameter instead of its raw bytes.
void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.Name;
}

// The parameter pairs a layout with an empty case, so every layout runs every edge.
class EmptySections : public LevelTestP<std::tuple<Layout, EmptyCase>> {};

// Counts must follow the edited spec, and SampleIndices must still be found at its place. The
// level is then saved again. For classic layouts the saved file must be byte for byte the built
// file. For TR4, ParseTR4 takes the saved file apart, and its fourth chunk must inflate to the
// built level data.
TEST_P(EmptySections, ReadWithoutRecordsAndGoOnWithTheNextSection) {
    const auto& [lay, edge] = GetParam();
    fx::Spec spec = SoundSpec(lay);
    edge.Apply(spec);
    fx::Built built = fx::Build(spec);
    TR2_Nivel L = LoadOk(built.Bytes);
    DataView v(built, lay.Kind);
    const std::size_t n = static_cast<std::size_t>(spec.Records);

    EXPECT_EQ(L.FormatKind, lay.Kind);
    EXPECT_EQ(L.Rooms.size(), static_cast<std::size_t>(spec.Rooms));
    // Each room holds ZSectors × XSectors sectors, so zero on either side gives an empty grid.
    for (const TR2_Room& r : L.Rooms)
        EXPECT_EQ(r.Sectors.size(), static_cast<std::size_t>(spec.ZSectors * spec.XSectors));
    EXPECT_EQ(L.NumAnimCommands, n);
    // AnimCommands hold 2 bytes per record and MeshTrees 4, so n = 0 leaves both empty.
    EXPECT_EQ(L.AnimCommands.size(), n * 2);
    EXPECT_EQ(L.MeshTrees.size(), n * 4);
    EXPECT_EQ(L.Zones.size(), static_cast<std::size_t>(spec.Boxes) * (lay.Kind == 1 ? 12 : 20));
    EXPECT_EQ(L.SoundDetails.size(), spec.Details.size());
    EXPECT_EQ(L.Samples.size(), lay.Kind == 4 ? spec.Samples.size() : 0);
    EXPECT_EQ(ToBytes(L.SampleIndices), v.Section("SampleIndices", 4, n * 4));

    std::string out = dir / "saved.bin";
    SaveLevel(L, out, L.FormatKind);
    if (lay.Kind < 4) {
        EXPECT_EQ(fx::ReadFile(out), built.Bytes);
    } else {
        TR4File saved = ParseTR4(fx::ReadFile(out));
        EXPECT_EQ(saved.Chunks[3].Contents, built.LevelData);
    }
}

// Combine yields 5 layouts × 8 cases = 40 instances. Each is named by layout and case joined with
// an underscore, for example TR3b_NoBoxes.
INSTANTIATE_TEST_SUITE_P(Layouts, EmptySections,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::ValuesIn(kEmptyCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    std::get<1>(info.param).Name;
                         });

class LoadTR4 : public LevelTest {};

// The stored UncompressedSize of a chunk is no more than a hint: a wrong one (half, zero,
// three times the true size) reads normally and the descriptors get the true lengths.
TEST_F(LoadTR4, WrongChunkSizesReadNormally) {
    // The same spec is built twice, once with wrong stored sizes and once right; the right one is
    // the reference. ASSERT_NE confirms the first four bytes at Textiles32Chunk really differ from
    // the true size, otherwise the test would show nothing. The level read from the wrong sizes
    // must equal the reference, with true lengths in its descriptors.
    fx::Spec spec = fx::TypicalTR4();
    spec.WrongChunkSizes = true;
    fx::Built built = fx::Build(spec);
    spec.WrongChunkSizes = false;
    TR2_Nivel right = LoadOk(fx::Build(spec).Bytes);
    ASSERT_NE(U32(built.Bytes, built.Offset("Textiles32Chunk")),
              right.Textiles32Chunk.UncompressedSize);
    TR2_Nivel L = LoadOk(built.Bytes);
    EXPECT_TRUE(L == right);
    EXPECT_EQ(L.Textiles16Chunk.UncompressedSize, L.Textiles16.size());
    EXPECT_EQ(L.GeometryChunk.UncompressedSize, built.LevelData.size());
}

// The stored sizes are the first lengths of the chunks' outputs; sizes near or past what
// 32 bits hold cost neither gigabytes nor the read.
TEST_F(LoadTR4, HugeStoredChunkSizesReadInLittleMemory) {
    // Four stored sizes, one per chunk, are written near or past 2^31. The read runs under a cap
    // of the current address space plus 256 MiB (256 << 20 bytes). Allocating any stored size up
    // front would fail. The inner block lifts the cap before the remaining checks.
    fx::Spec spec = fx::TypicalTR4();
    TR2_Nivel right = LoadOk(fx::Build(spec).Bytes);
    spec.StoredChunkSizes = {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0x7FFFFF00};
    std::string path = Put(fx::Build(spec).Bytes);
    TR2_Nivel L;
    {
        AddressSpaceCap cap(std::size_t{256} << 20);
        EXPECT_EQ(LoadLevel(L, path), LoadDone);
    }
    EXPECT_TRUE(box.Calls.empty());
    EXPECT_TRUE(L == right);
}

// Level data that compresses well can be longer than the whole file.
TEST_F(LoadTR4, LevelDataLongerThanTheFileReadsNormally) {
    fx::Spec spec = fx::TypicalTR4();
    // 200000 zero floor-data words compress well, so the level data outgrows the whole file;
    // ASSERT_GT confirms it. NumFloorData must be those zeros plus 2, and the Trailer must still
    // be at its place.
    spec.FloorDataZeros = 200000;
    fx::Built built = fx::Build(spec);
    ASSERT_GT(built.LevelData.size(), built.Bytes.size());
    TR2_Nivel L = LoadOk(built.Bytes);
    EXPECT_EQ(L.NumFloorData, spec.FloorDataZeros + 2);
    EXPECT_EQ(L.SoundMap, spec.SoundMap);
    DataView v(built, 4);
    EXPECT_EQ(ToBytes(L.Trailer), v.Section("Trailer", 0, 6));
}

// A level in the "ZLIB" container reads as the level it holds.
class LoadWrapped : public LevelTestP<Layout> {};

// The unwrapped level, loaded first, is the reference. The wrapped file must start with the bytes
// Z, L, I, B and must load to an equal level.
TEST_P(LoadWrapped, ReadsTheLevelInsideTheContainer) {
    fx::Spec spec = SoundSpec(GetParam());
    TR2_Nivel raw = LoadOk(fx::Build(spec).Bytes);
    spec.Wrapped = true;
    fx::Bytes wrapped = fx::Build(spec).Bytes;
    ASSERT_EQ(Slice(wrapped, 0, 4), (fx::Bytes{'Z', 'L', 'I', 'B'}));
    TR2_Nivel L = LoadOk(wrapped);
    EXPECT_TRUE(L == raw);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LoadWrapped, ::testing::ValuesIn(kLayouts), LayoutName);

// The container's UncompressedSize is only a first guess of the contents' length: one near
// 2 GiB on a small level must not make the read need gigabytes of memory.
TEST_F(LevelTest, ContainerClaimingAHugeSizeReadsInLittleMemory) {
    // The TR4 layout is built with three textiles. Bytes 8 to 11 of the container become FF FF FF
    // 7F, which reads little-endian as 0x7FFFFFFF, a size just under 2 GiB. The read must still
    // succeed under the 256 MiB cap and match the unwrapped level.
    fx::Spec spec = SoundSpec(kLayouts[4]);
    spec.Textiles = 3;
    TR2_Nivel raw = LoadOk(fx::Build(spec).Bytes);
    spec.Wrapped = true;
    fx::Bytes wrapped = fx::Build(spec).Bytes;
    for (int i = 0; i < 4; ++i) wrapped.at(8 + static_cast<std::size_t>(i)) = i < 3 ? 0xFF : 0x7F;
    std::string path = Put(wrapped);
    TR2_Nivel L;
    {
        AddressSpaceCap cap(std::size_t{256} << 20);
        EXPECT_EQ(LoadLevel(L, path), LoadDone);
    }
    EXPECT_TRUE(L == raw);
}

// The reader changes no permissions: a read-only level opens and stays read-only. The
// tests may run as root, who could write anyway, so the permission bits are what counts.
TEST_F(LevelTest, AReadOnlyLevelOpensAndStaysReadOnly) {
    // The file is made read-only for owner, group and others. After LoadLevel those three read
    // bits must still be the only permissions set.
    std::string path = Put(fx::Build(fx::TypicalTR4()).Bytes);
    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TR2_Nivel L;
    EXPECT_EQ(LoadLevel(L, path), LoadDone);
    EXPECT_EQ(L.FormatKind, 4);
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
