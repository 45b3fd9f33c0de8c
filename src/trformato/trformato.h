// The level model: one record that holds the sections of the five level layouts (TR1 to
// TR5) side by side, the reader LoadLevel and the writer SaveLevel. Only the sound set is
// given meaning; everything else is carried as counts and records of known size (or, for
// the rooms of TR5, as blocks of the size each gives itself) so that each section is
// written back byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/block.h"
#include "base/sharedblock.h"

// Slots of a classic sound map, and the lengths of the TR1 and TR5 maps.
inline constexpr int SlotCount = 370;
inline constexpr int SlotCountTR1 = 256;
inline constexpr int SlotCountTR5 = 450;

// Version tags, read as one little-endian 32-bit number.
inline constexpr std::uint32_t TagTR1 = 0x00000020;
inline constexpr std::uint32_t TagTR2 = 0x0000002D;
inline constexpr std::uint32_t TagTR3a = 0xFF080038;
inline constexpr std::uint32_t TagTR3b = 0xFF180038;
inline constexpr std::uint32_t TagTR4 = 0x00345254;  // "TR4" and a zero byte; TR5 too
inline constexpr std::uint32_t TagTexturesOnly = 0xFF180034;

// Status values of LoadLevel.
inline constexpr std::int32_t LoadDone = -1;           // complete read, or a refused file
inline constexpr std::int32_t LoadTrailingBytes = -3;  // TR4/TR5: bytes after the samples

// Room vertex, widened: TR1 carries Coords and Lighting only.
struct TR2_Vertex {
    std::array<std::uint8_t, 6> Coords{};
    std::int16_t Lighting = 0;
    std::int16_t Attributes = 0;  // TR2+
    std::int16_t Lighting2 = 0;   // TR2+
    bool operator==(const TR2_Vertex&) const = default;
};

struct TR2_Rectangle {
    std::array<std::uint16_t, 4> Vertices{};
    std::uint16_t Texture = 0;
    bool operator==(const TR2_Rectangle&) const = default;
};

struct TR2_Triangle {
    std::array<std::uint16_t, 3> Vertices{};
    std::uint16_t Texture = 0;
    bool operator==(const TR2_Triangle&) const = default;
};

struct TR2_Sprite {
    std::int16_t Vertex = 0;
    std::int16_t Texture = 0;
    bool operator==(const TR2_Sprite&) const = default;
};

struct TR2_Portal {
    std::uint16_t AdjoiningRoom = 0;
    std::array<std::uint8_t, 6> Normal{};
    std::array<std::uint8_t, 24> Vertices{};
    bool operator==(const TR2_Portal&) const = default;
};

// Sector: memory order differs from the file order of the last four bytes
// (file: RoomBelow, Floor, RoomAbove, Ceiling).
struct TR2_Sector {
    std::uint16_t FloorDataIndex = 0;
    std::uint16_t BoxIndex = 0;
    std::uint8_t RoomBelow = 0;
    std::uint8_t RoomAbove = 0;
    std::int8_t Floor = 0;
    std::int8_t Ceiling = 0;
    bool operator==(const TR2_Sector&) const = default;
};

// Room light of TR1 to TR3, widened: TR1 carries no Intensity2 and no Fade2.
struct TR2_Light {
    std::int32_t X = 0, Y = 0, Z = 0;
    std::uint16_t Intensity1 = 0;
    std::uint16_t Intensity2 = 0;  // TR2+
    std::uint32_t Fade1 = 0;
    std::uint32_t Fade2 = 0;  // TR2+
    bool operator==(const TR2_Light&) const = default;
};

// Room static mesh, widened: TR1 carries no Intensity2.
struct TR2_RoomStaticMesh {
    std::uint32_t X = 0, Y = 0, Z = 0;
    std::uint16_t Rotation = 0;
    std::uint16_t Intensity1 = 0;
    std::uint16_t Intensity2 = 0;  // TR2+
    std::uint16_t MeshID = 0;
    bool operator==(const TR2_RoomStaticMesh&) const = default;
};

struct TR2_Room_Data {
    std::uint16_t NumVertices = 0;
    std::uint16_t NumRectangles = 0;
    std::uint16_t NumTriangles = 0;
    std::uint16_t NumSprites = 0;
    std::vector<TR2_Vertex> Vertices;
    std::vector<TR2_Rectangle> Rectangles;
    std::vector<TR2_Triangle> Triangles;
    std::vector<TR2_Sprite> Sprites;
    bool operator==(const TR2_Room_Data&) const = default;
};

struct TR2_Room {
    std::array<std::uint8_t, 16> RoomInfo{};
    std::uint32_t NumDataWords = 0;
    TR2_Room_Data RoomData;
    std::uint16_t NumPortals = 0;
    std::uint16_t NumZSectors = 0;
    std::uint16_t NumXSectors = 0;
    std::uint16_t NumLights = 0;
    std::uint16_t NumRoomStaticMeshes = 0;
    std::int16_t RoomFlags = 0;
    std::int16_t LightMode = 0;
    std::int16_t AmbientIntensity = 0;
    std::int16_t AmbientIntensity2 = 0;
    std::int16_t AlternateRoom = 0;
    std::vector<TR2_Portal> Portals;
    std::vector<TR2_Sector> Sectors;
    std::vector<TR2_Light> Lights;
    Block LightsTR4;  // NumLights x 46 bytes, opaque
    std::vector<TR2_RoomStaticMesh> RoomStaticMeshes;
    std::array<std::uint8_t, 3> RoomExtra{};
    bool operator==(const TR2_Room&) const = default;
};

// A TR5 room: the marker "XELA", DataSize, then DataSize bytes that the editor has no
// business inside. Only the marker is looked at; the rest is kept as one block.
struct TR5_Room {
    std::uint32_t DataSize = 0;
    Block Data;  // DataSize bytes
    bool operator==(const TR5_Room&) const = default;
};

struct TR2_Moveable {
    std::uint32_t ObjectID = 0;
    std::uint16_t NumMeshes = 0;
    std::uint16_t StartingMesh = 0;
    std::uint32_t MeshTree = 0;
    std::uint32_t FrameOffset = 0;
    std::uint16_t Animation = 0;
    std::uint16_t Filler = 0;  // TR5 only: two more bytes that pad the record to 20
    bool operator==(const TR2_Moveable&) const = default;
};

struct TR2_SoundSource {
    std::int32_t X = 0, Y = 0, Z = 0;
    std::uint16_t SoundID = 0;
    std::uint16_t Flags = 0;
    bool operator==(const TR2_SoundSource&) const = default;
};

// Item, widened: TR1 carries no Intensity2.
struct TR2_Item {
    std::int16_t ObjectID = 0;
    std::int16_t Room = 0;
    std::int32_t X = 0, Y = 0, Z = 0;
    std::int16_t Angle = 0;
    std::int16_t Intensity1 = 0;
    std::int16_t Intensity2 = 0;  // TR2+
    std::uint16_t Flags = 0;
    bool operator==(const TR2_Item&) const = default;
};

struct TR4_ObjectTexture {
    std::uint16_t Attribute = 0;
    std::uint16_t TileAndFlag = 0;
    std::uint16_t NewFlags = 0;
    std::array<std::uint32_t, 4> Vertices{};
    std::uint32_t AreaX = 0, AreaY = 0, AreaWidth = 0, AreaHeight = 0;
    std::uint16_t Filler = 0;  // TR5 only: two more bytes that make the record 40
    bool operator==(const TR4_ObjectTexture&) const = default;
};

// Sound detail entry; the bits of Flags are described with the sound operations.
struct TR2_SoundDetail {
    std::int16_t Sample = 0;
    std::uint8_t Volume = 0;
    std::uint8_t Radius = 0;
    std::uint8_t Chance = 0;
    std::uint8_t Pitch = 0;
    std::uint16_t Flags = 0;
    bool operator==(const TR2_SoundDetail&) const = default;
};

struct TR2_Nivel;

// The zlib stream that the writer last made for a TR4 chunk's contents. A later save
// reuses it instead of compressing anew once it has proved that the stream inflates to
// exactly the chunk's contents as they are then: zlib makes the same stream from the same
// bytes, so the file is the same as if compressed again. Only the writer sets it, and it
// plays no part when levels are compared.
class TKeptStream {
  public:
    const Block& Stream() const { return stream_; }
    void Clear() { stream_.clear(); }
    friend bool operator==(const TKeptStream&, const TKeptStream&) { return true; }

  private:
    friend void SaveLevel(TR2_Nivel& level, const std::string& fileName, std::int32_t kind);
    Block stream_;
};

// A TR4 chunk: after a read UncompressedSize is the decompressed length, Data the
// decompressed contents and CompressedSize the stored stream length.
struct TR4_Chunk {
    std::uint32_t UncompressedSize = 0;
    std::uint32_t CompressedSize = 0;
    Block Data;
    TKeptStream Kept;  // after a save: the stream written for the contents
    bool operator==(const TR4_Chunk&) const = default;
};

// A TR4 sample: Data is a complete WAV file image of CompressedSize bytes, shared by
// every copy of the record.
struct TR4_Sample {
    std::uint32_t UncompressedSize = 0;
    std::uint32_t CompressedSize = 0;
    SharedBlock Data;
    bool operator==(const TR4_Sample&) const = default;
};

struct TR2_Nivel {
    std::int32_t FormatKind = 0;
    std::uint32_t VersionTag = 0;
    std::uint16_t NumRoomTextiles = 0;
    std::uint16_t NumObjectTextiles = 0;
    std::uint16_t NumBumpTextiles = 0;
    TR4_Chunk Textiles32Chunk;
    TR4_Chunk Textiles16Chunk;  // its contents are held in Textiles16
    TR4_Chunk MiscTextilesChunk;
    // TR5: the two numbers and the 28 bytes between the misc chunk and the level data,
    // which TR5 keeps uncompressed.
    std::uint16_t LaraType = 0;
    std::uint16_t WeatherType = 0;
    std::array<std::uint8_t, 28> HeadPadding{};
    // TR4: the level data's chunk; Data is not kept after a read: the sections hold it.
    // TR5: both sizes are the length of the uncompressed level data, and no stream.
    TR4_Chunk GeometryChunk;
    std::uint32_t NumSamples = 0;
    std::vector<TR4_Sample> Samples;
    std::array<std::uint8_t, 768> Palette8{};
    std::array<std::uint8_t, 1024> Palette16{};
    std::int32_t NumTextiles = 0;
    Block Textiles8;
    Block Textiles16;
    std::array<std::uint8_t, 4> Reserved32{};
    std::uint32_t NumRooms = 0;      // 16 bits in the file for TR1 to TR4, 32 bits for TR5
    std::vector<TR2_Room> Rooms;     // TR1 to TR4
    std::vector<TR5_Room> RoomsTR5;  // TR5
    std::uint32_t NumFloorData = 0;
    Block FloorData;  // NumFloorData x 2 bytes
    std::uint32_t NumMeshData = 0;
    Block MeshData;  // NumMeshData x 2 bytes
    std::uint32_t NumMeshPointers = 0;
    Block MeshPointers;  // x 4
    std::uint32_t NumAnimations = 0;
    Block Animations;     // x 32, TR1 to TR3
    Block AnimationsTR4;  // x 40
    std::uint32_t NumStateChanges = 0;
    Block StateChanges;  // x 6
    std::uint32_t NumAnimDispatches = 0;
    Block AnimDispatches;  // x 8
    std::uint32_t NumAnimCommands = 0;
    Block AnimCommands;  // x 2
    std::uint32_t NumMeshTrees = 0;
    Block MeshTrees;  // x 4
    std::uint32_t NumFrames = 0;
    Block Frames;  // x 2
    std::uint32_t NumMoveables = 0;
    std::vector<TR2_Moveable> Moveables;
    std::uint32_t NumStaticMeshes = 0;
    Block StaticMeshes;                             // x 32
    std::array<std::uint8_t, 3> SpriteMarker{};     // TR4: "SPR"
    std::array<std::uint8_t, 4> SpriteMarkerTR5{};  // TR5: "SPR" and a zero byte
    std::uint32_t NumSpriteTextures = 0;
    Block SpriteTextures;  // x 16
    std::uint32_t NumSpriteSequences = 0;
    Block SpriteSequences;  // x 8
    std::uint32_t NumCameras = 0;
    Block Cameras;  // x 16
    std::uint32_t NumFlybyCameras = 0;
    Block FlybyCameras;  // x 40
    std::uint32_t NumSoundSources = 0;
    std::vector<TR2_SoundSource> SoundSources;
    std::uint32_t NumBoxes = 0;
    Block BoxesTR1;  // x 20
    Block Boxes;     // x 8
    std::uint32_t NumOverlaps = 0;
    Block Overlaps;  // x 2
    Block Zones;     // NumBoxes x 12 (TR1) or x 20
    std::uint32_t NumAnimatedTextures = 0;
    Block AnimatedTextures;                          // x 2
    std::array<std::uint8_t, 4> TextureMarker{};     // TR4: a count byte and "TEX"
    std::array<std::uint8_t, 5> TextureMarkerTR5{};  // TR5: a count byte, "TEX", a zero
    std::uint32_t NumObjectTextures = 0;
    Block ObjectTextures;                              // x 20, TR1 to TR3
    std::vector<TR4_ObjectTexture> ObjectTexturesTR4;  // TR4, TR5 (with Filler)
    std::uint32_t NumItems = 0;
    std::vector<TR2_Item> Items;
    std::array<std::uint8_t, 8192> LightMap{};  // TR1 to TR3
    std::uint16_t NumCinematicFrames = 0;
    Block CinematicFrames;  // x 16
    std::uint32_t NumAIObjects = 0;
    Block AIObjects;  // x 24
    std::uint16_t NumDemoData = 0;
    Block DemoData;
    std::array<std::int16_t, SlotCountTR1> SoundMapTR1{};
    // The sound slots (-1 empty, otherwise an index into SoundDetails): 370 entries, 450
    // for TR5, or NumDemoData entries for a TR4 level with an extension block that says so.
    std::vector<std::int16_t> SoundMap = std::vector<std::int16_t>(SlotCount, 0);
    std::uint32_t NumSoundDetails = 0;
    std::vector<TR2_SoundDetail> SoundDetails;
    std::uint32_t NumSampleIndices = 0;
    Block SampleIndices;  // x 4
    std::uint32_t NumRawSampleBytes = 0;
    SharedBlock RawSamples;                 // TR1: the WAV images back to back, shared by copies
    std::array<std::uint8_t, 6> Trailer{};  // TR4, TR5 (six 0xCD bytes)
    // TR1 to TR3: whatever follows the last section of the level, kept byte for byte (tools
    // for newer engines append data there); empty when the file ends with the level.
    Block Appended;
    // TR4: the engine-extension block that some levels carry after their last sample,
    // kept byte for byte (empty when the level has none). With it, a NumDemoData other
    // than 0 is the length of SoundMap and the level stores no demo bytes.
    Block ExtensionBlock;

    bool operator==(const TR2_Nivel&) const = default;
};

// Reads a level file of any of the five layouts. A file tagged "TR4" is a TR5 level when
// its third chunk says it holds three pages (786432 bytes). Returns LoadDone after a
// complete read and after a refused file (shown in a message box), LoadTrailingBytes for a
// TR4 or TR5 file with bytes after its last sample. The level is replaced only by a
// complete read; on every other outcome, exceptions included, it stays exactly as it was.
std::int32_t LoadLevel(TR2_Nivel& level, const std::string& fileName);

// Writes the level in the layout of kind (1 to 5; other values go through the same tests
// on the kind). For TR4 and TR5 the chunk size fields of the model are updated to what is
// written.
// The previous file survives any failure.
void SaveLevel(TR2_Nivel& level, const std::string& fileName, std::int32_t kind);

// The sections of the level data in the layout of kind, without any envelope or head:
// what a TR4 GeometryChunk decompresses to, what a TR5 file holds after its two sizes.
// Exposed for tests and tools.
Block SerializeLevelData(const TR2_Nivel& level, std::int32_t kind);

// How LoadLevel and SaveLevel share the four TR4 chunks (three for TR5) among threads. By default
// (ByCost) each chunk whose estimated work is worth a thread gets one, when two or more
// are; the file's bytes are the same either way, and tests compare Always with Never.
enum class ChunkThreads { ByCost, Always, Never };
void SetChunkThreads(ChunkThreads mode);
// Test seam: called on the calling thread before each further thread is started; a hook
// that throws stands for a failure to start it. An empty function removes it.
void SetThreadStartHook(std::function<void()> hook);
