// TR5 levels: tagged like TR4, told apart by a third chunk of three pages, with their level
// data uncompressed after the chunks and rooms kept as blocks. Read from the fixture's
// bytes, written back byte for byte outside the recompressed streams, and refused with the
// open level untouched when damaged.
#include "level_test_util.h"
#include "zfiles/zfiles.h"

namespace {

using namespace lt;

// A TR5 level with its data spread over the sections, and that level with no samples.
fx::Spec Typical() {
    return fx::TypicalTR5();
}
fx::Spec WithoutSamples() {
    fx::Spec s = fx::TypicalTR5();
    s.SoundMap.clear();
    s.Details.clear();
    s.Samples.clear();
    s.UncompressedSizes.clear();
    return s;
}

class TR5Level : public LevelTest {};

TEST_F(TR5Level, ReadsEverySectionFromItsPlace) {
    const fx::Spec spec = Typical();
    const fx::Built built = fx::Build(spec);
    const fx::Bytes& b = built.Bytes;
    TR2_Nivel L = LoadOk(b);
    const std::size_t n = static_cast<std::size_t>(spec.Records);

    EXPECT_EQ(L.FormatKind, 5);
    EXPECT_EQ(L.VersionTag, TagTR4);
    EXPECT_EQ(L.NumRoomTextiles, spec.Textiles);
    EXPECT_EQ(L.NumObjectTextiles, 1);
    EXPECT_EQ(L.NumBumpTextiles, 2);
    const TR5File file = ParseTR5(b);
    EXPECT_EQ(ToBytes(L.Textiles32Chunk.Data), file.Chunks[0].Contents);
    EXPECT_EQ(ToBytes(L.Textiles16), file.Chunks[1].Contents);
    EXPECT_EQ(ToBytes(L.MiscTextilesChunk.Data), file.Chunks[2].Contents);
    EXPECT_EQ(L.MiscTextilesChunk.UncompressedSize, 786432u);
    EXPECT_EQ(L.MiscTextilesChunk.CompressedSize, file.Chunks[2].CompressedSize);
    EXPECT_EQ(L.LaraType, U16(b, built.Offset("LaraType")));
    EXPECT_EQ(L.WeatherType, U16(b, built.Offset("WeatherType")));
    EXPECT_EQ(ToBytes(L.HeadPadding), Slice(b, built.Offset("HeadPadding"), 28));
    EXPECT_EQ(L.GeometryChunk.UncompressedSize, built.LevelData.size());
    EXPECT_EQ(L.GeometryChunk.CompressedSize, built.LevelData.size());

    // Rooms: blocks of the size each gives, after its "XELA".
    ASSERT_EQ(L.NumRooms, spec.Rooms);
    ASSERT_EQ(L.RoomsTR5.size(), static_cast<std::size_t>(spec.Rooms));
    EXPECT_TRUE(L.Rooms.empty());
    for (std::size_t r = 0; r < L.RoomsTR5.size(); ++r) {
        const std::size_t at = built.Offset("Rooms[" + std::to_string(r) + "]");
        EXPECT_EQ(L.RoomsTR5[r].DataSize, U32(b, at + 4)) << r;
        EXPECT_EQ(ToBytes(L.RoomsTR5[r].Data), Slice(b, at + 8, U32(b, at + 4))) << r;
    }
    EXPECT_NE(L.RoomsTR5[0].DataSize, L.RoomsTR5[1].DataSize);
    EXPECT_EQ(ToBytes(L.FloorData), Slice(b, built.Offset("FloorData") + 4, n * 2));
    EXPECT_EQ(ToBytes(L.AnimationsTR4), Slice(b, built.Offset("AnimationsTR4") + 4, n * 40));
    EXPECT_TRUE(L.Animations.empty());

    // Moveables of 20 bytes: the TR4 fields, then the two bytes that pad them.
    std::size_t at = built.Offset("Moveables") + 4 + 20;
    const TR2_Moveable& mv = L.Moveables.at(1);
    EXPECT_EQ(mv.ObjectID, U32(b, at));
    EXPECT_EQ(mv.StartingMesh, U16(b, at + 6));
    EXPECT_EQ(mv.Animation, U16(b, at + 16));
    EXPECT_EQ(mv.Filler, 0xFFEF);
    EXPECT_EQ(ToBytes(L.StaticMeshes), Slice(b, built.Offset("StaticMeshes") + 4, n * 32));

    EXPECT_EQ(ToBytes(L.SpriteMarkerTR5), (fx::Bytes{'S', 'P', 'R', 0}));
    EXPECT_EQ(ToBytes(L.SpriteTextures), Slice(b, built.Offset("SpriteTextures") + 4, n * 16));
    EXPECT_EQ(ToBytes(L.FlybyCameras), Slice(b, built.Offset("FlybyCameras") + 4, n * 40));
    EXPECT_EQ(L.SoundSources.at(1).SoundID, U16(b, built.Offset("SoundSources") + 4 + 16 + 12));
    EXPECT_EQ(ToBytes(L.Zones), Slice(b, built.Offset("Zones"), 3 * 20));
    EXPECT_EQ(ToBytes(L.TextureMarkerTR5), Slice(b, built.Offset("TextureMarkerTR5"), 5));
    EXPECT_EQ(Slice(b, built.Offset("TextureMarkerTR5") + 1, 4), (fx::Bytes{'T', 'E', 'X', 0}));

    // Object textures of 40 bytes: TR4's 38, then two zero bytes.
    at = built.Offset("ObjectTexturesTR4") + 4 + 40;
    const TR4_ObjectTexture& t = L.ObjectTexturesTR4.at(1);
    EXPECT_EQ(t.Attribute, U16(b, at));
    EXPECT_EQ(t.Vertices[3], U32(b, at + 18));
    EXPECT_EQ(t.AreaHeight, U32(b, at + 34));
    EXPECT_EQ(t.Filler, 0);

    at = built.Offset("Items") + 4 + 24;
    const TR2_Item& it = L.Items.at(1);
    EXPECT_EQ(it.ObjectID, S16(b, at));
    EXPECT_EQ(it.Z, S32(b, at + 12));
    EXPECT_EQ(it.Intensity2, S16(b, at + 20));
    EXPECT_EQ(it.Flags, U16(b, at + 22));
    EXPECT_EQ(ToBytes(L.AIObjects), Slice(b, built.Offset("AIObjects") + 4, n * 24));
    EXPECT_EQ(ToBytes(L.DemoData), Slice(b, built.Offset("DemoData") + 2, n));

    // The sound set: 450 slots, 8-byte records, sample indices, the 0xCD trailer.
    ASSERT_EQ(L.SoundMap.size(), 450u);
    EXPECT_EQ(L.SoundMap, spec.SoundMap);
    ASSERT_EQ(L.SoundDetails.size(), spec.Details.size());
    for (std::size_t i = 0; i < spec.Details.size(); ++i) {
        const TR2_SoundDetail& d = L.SoundDetails[i];
        const fx::Detail& e = spec.Details[i];
        EXPECT_EQ(std::tie(d.Sample, d.Volume, d.Radius, d.Chance, d.Pitch, d.Flags),
                  std::tie(e.Sample, e.Volume, e.Radius, e.Chance, e.Pitch, e.Flags))
            << "record " << i;
    }
    EXPECT_EQ(ToBytes(L.SampleIndices), Slice(b, built.Offset("SampleIndices") + 4, n * 4));
    EXPECT_EQ(ToBytes(L.Trailer), fx::Bytes(6, 0xCD));

    // The samples after the level data, each size field as stored.
    ASSERT_EQ(L.NumSamples, spec.Samples.size());
    for (std::size_t i = 0; i < spec.Samples.size(); ++i) {
        EXPECT_EQ(ToBytes(L.Samples[i].Data), spec.Samples[i]) << i;
        EXPECT_EQ(L.Samples[i].CompressedSize, spec.Samples[i].size()) << i;
        EXPECT_EQ(L.Samples[i].UncompressedSize, spec.UncompressedSizes[i]) << i;
    }
    EXPECT_NE(L.Samples[2].UncompressedSize, L.Samples[2].CompressedSize);
}

// Saved right after opening, a TR5 level gives the same file but for the three chunks'
// streams, whose contents stay the same; it opens again as the same level.
struct SaveCase {
    const char* Name;
    fx::Spec (*Make)();
};
const SaveCase kSaveCases[] = {
    {"Typical", Typical},
    {"WithoutSamples", WithoutSamples},
    {"NoRoomsNoRecords",
     [] {
         fx::Spec s = Typical();
         s.Rooms = 0;
         s.Records = 0;
         s.Boxes = 0;
         s.DemoBytes = 0;
         return s;
     }},
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.Name;
}

class TR5SavedAsOpened : public LevelTestP<SaveCase> {};

TEST_P(TR5SavedAsOpened, IsTheSameFileOutsideTheStreams) {
    const fx::Built built = fx::Build(GetParam().Make());
    TR2_Nivel L = LoadOk(built.Bytes);
    ASSERT_EQ(L.FormatKind, 5);
    EXPECT_EQ(ToBytes(SerializeLevelData(L, 5)), built.LevelData);

    const std::string out = dir / "saved.trc";
    SaveLevel(L, out, L.FormatKind);
    const fx::Bytes saved = fx::ReadFile(out);
    const TR5File want = ParseTR5(built.Bytes), got = ParseTR5(saved);
    EXPECT_EQ(Slice(saved, 0, 10), Slice(built.Bytes, 0, 10));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got.Chunks[i].Contents, want.Chunks[i].Contents) << "chunk " << i;
        EXPECT_EQ(got.Chunks[i].UncompressedSize, want.Chunks[i].UncompressedSize) << i;
    }
    EXPECT_TRUE(got.Rest == want.Rest) << "the bytes after the chunks differ";
    EXPECT_EQ(got.DataSize[0], built.LevelData.size());
    EXPECT_EQ(got.DataSize[1], built.LevelData.size());

    TR2_Nivel again = LoadOk(saved);
    EXPECT_TRUE(again == L);
}

INSTANTIATE_TEST_SUITE_P(TR5, TR5SavedAsOpened, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------
// lake.trc, a real TR5 level made by none of our code: five rooms, no sounds. Taken apart
// here by hand, it must read to the byte and save back to the same bytes.

class LakeLevel : public LevelTest {
  protected:
    const std::string path = fx::RealLevelCopy("lake.trc", dir);
    const fx::Bytes bytes = fx::ReadFile(path);
    const TR5File file = ParseTR5(bytes);
};

TEST_F(LakeLevel, ReadsEverySectionToTheByte) {
    // The level data as the file holds it: a 32-bit zero, a 32-bit room count, the rooms.
    ASSERT_EQ(file.DataSize[0], file.DataSize[1]);
    const fx::Bytes data = Slice(bytes, file.DataAt, file.DataSize[0]);
    ASSERT_EQ(U32(data, 0), 0u);
    ASSERT_EQ(U32(data, 4), 5u);
    std::vector<std::uint32_t> roomSizes;
    for (std::size_t at = 8; roomSizes.size() < 5; at += 8 + roomSizes.back()) {
        ASSERT_EQ(Slice(data, at, 4), (fx::Bytes{'X', 'E', 'L', 'A'})) << at;
        roomSizes.push_back(U32(data, at + 4));
    }

    TR2_Nivel L;
    ASSERT_EQ(LoadLevel(L, path), LoadDone);
    ASSERT_TRUE(box.Calls.empty()) << box.Calls.front().Text;
    EXPECT_EQ(L.FormatKind, 5);
    EXPECT_EQ(L.NumRooms, 5u);
    ASSERT_EQ(L.RoomsTR5.size(), 5u);
    for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(L.RoomsTR5[r].DataSize, roomSizes[r]) << r;
    EXPECT_EQ(ToBytes(L.SpriteMarkerTR5), (fx::Bytes{'S', 'P', 'R', 0}));
    EXPECT_EQ(Slice(ToBytes(L.TextureMarkerTR5), 1, 4), (fx::Bytes{'T', 'E', 'X', 0}));
    EXPECT_EQ(L.NumMoveables, 138u);
    EXPECT_EQ(L.NumObjectTextures, 2044u);
    EXPECT_EQ(L.NumItems, 104u);
    EXPECT_EQ(L.SoundMap, std::vector<std::int16_t>(450, -1));
    EXPECT_TRUE(L.SoundDetails.empty());
    EXPECT_EQ(L.NumSampleIndices, 0u);
    EXPECT_EQ(ToBytes(L.Trailer), fx::Bytes(6, 0xCD));
    EXPECT_EQ(L.NumSamples, 0u);
    // Every section read gives back the level data byte for byte.
    EXPECT_EQ(ToBytes(SerializeLevelData(L, 5)), data);
    EXPECT_EQ(fx::ReadFile(path), bytes);  // reading changed nothing
}

TEST_F(LakeLevel, SavedAsOpenedIsTheSameFileOutsideTheStreams) {
    TR2_Nivel L;
    ASSERT_EQ(LoadLevel(L, path), LoadDone);
    SaveLevel(L, path, L.FormatKind);
    const fx::Bytes saved = fx::ReadFile(path);
    const TR5File got = ParseTR5(saved);
    EXPECT_EQ(Slice(saved, 0, 10), Slice(bytes, 0, 10));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got.Chunks[i].Contents, file.Chunks[i].Contents) << "chunk " << i;
        EXPECT_EQ(got.Chunks[i].UncompressedSize, file.Chunks[i].UncompressedSize) << i;
    }
    EXPECT_TRUE(got.Rest == file.Rest) << "the bytes after the chunks differ";

    TR2_Nivel again;
    ASSERT_EQ(LoadLevel(again, path), LoadDone);
    EXPECT_TRUE(again == L);
    EXPECT_TRUE(box.Calls.empty());
}

// ---------------------------------------------------------------------------------------
// Damaged TR5 files. The level open when one is read is a TR5 level too; it stays as it
// was whatever the refusal.

class TR5Refusal : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        fx::Spec spec = Typical();
        spec.Seed = 3;
        built = fx::Build(Typical());
        open = LoadOk(fx::Build(spec).Bytes);
        ASSERT_EQ(open.FormatKind, 5);
        before = open;
    }
    void ExpectReadBeyondEnd(const fx::Bytes& bytes, const std::string& what) {
        const std::string path = Put(bytes, "damaged.trc");
        try {
            AddressSpaceCap cap(std::size_t{512} << 20);
            LoadLevel(open, path);
            ADD_FAILURE() << what << ": no exception";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "Read beyond end of file") << what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": " << typeid(e).name() << " " << e.what();
        }
        EXPECT_TRUE(open == before) << what << ": the open level changed";
        EXPECT_TRUE(box.Calls.empty()) << what;
    }

    fx::Built built;  // the typical TR5 level, whole
    TR2_Nivel open;
    TR2_Nivel before;
};

void Poke32(fx::Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The typical level's bytes after change.
fx::Bytes Damaged(void (*change)(fx::Bytes& bytes, const fx::Built& built)) {
    const fx::Built built = fx::Build(Typical());
    fx::Bytes b = built.Bytes;
    change(b, built);
    return b;
}
fx::Bytes Described(void (*change)(fx::Spec&)) {
    fx::Spec s = Typical();
    change(s);
    return fx::Build(s).Bytes;
}

RefusedCase ReadError(const char* name, std::function<fx::Bytes()> file,
                      std::int32_t status = LoadDone) {
    return {name, std::move(file), status, "Error Reading File", "Error", MB_ICONERROR | MB_OK};
}

const RefusedCase kRefusedTR5[] = {
    // A room without its marker: the sizes before it are wrong or the room is not there.
    ReadError("RoomMarkerMissing",
              [] {
                  return Damaged([](fx::Bytes& b, const fx::Built& f) {
                      b.at(f.Offset("Rooms[2]") + 3) = 'B';
                  });
              }),
    ReadError("FirstRoomMarkerMissing",
              [] {
                  return Damaged(
                      [](fx::Bytes& b, const fx::Built& f) { b.at(f.Offset("Rooms[0]")) = 0; });
              }),
    // A room one byte longer or shorter than its data puts the next marker out of place.
    ReadError("RoomSizeOneMore",
              [] {
                  return Damaged([](fx::Bytes& b, const fx::Built& f) {
                      const std::size_t at = f.Offset("Rooms[1]") + 4;
                      Poke32(b, at, U32(b, at) + 1);
                  });
              }),
    ReadError("RoomSizeOneLess",
              [] {
                  return Damaged([](fx::Bytes& b, const fx::Built& f) {
                      const std::size_t at = f.Offset("Rooms[0]") + 4;
                      Poke32(b, at, U32(b, at) - 1);
                  });
              }),
    // The level data must end with its six 0xCD bytes, exactly where its sizes say.
    ReadError("TrailerNotCD",
              [] {
                  return Damaged([](fx::Bytes& b, const fx::Built& f) {
                      b.at(f.Offset("Trailer") + 5) = 0xCC;
                  });
              }),
    ReadError("TrailerZero",
              [] {
                  return Damaged([](fx::Bytes& b, const fx::Built& f) {
                      for (std::size_t i = 0; i < 6; ++i) b.at(f.Offset("Trailer") + i) = 0;
                  });
              }),
    ReadError("ByteAfterTrailer",
              [] {
                  return Described([](fx::Spec& s) {
                      s.EditLevelData = [](fx::Bytes& d) { d.push_back(0xCD); };
                  });
              }),
    ReadError("SecondSizeDiffers",
              [] {
                  return Damaged([](fx::Bytes& b, const fx::Built& f) {
                      const std::size_t at = f.Offset("LevelDataSize") + 4;
                      Poke32(b, at, U32(b, at) - 2);
                  });
              }),
    // After the samples the file ends: no stray byte, no engine-extension block.
    ReadError(
        "ByteAfterSamples", [] { return Described([](fx::Spec& s) { s.Trailing = {0}; }); },
        LoadTrailingBytes),
    ReadError(
        "ExtensionBlockAfterSamples",
        [] { return Described([](fx::Spec& s) { s.Trailing = fx::NgBlock(3); }); },
        LoadTrailingBytes),
    // The third chunk's size marks TR5; pages that are not the three it claims are not a
    // TR5 level, and a save would not give one back.
    ReadError("MiscChunkNotThreePages",
              [] {
                  return Described([](fx::Spec& s) {
                      s.MiscPageSide = 64;
                      s.StoredChunkSizes[2] = 786432;
                  });
              }),
    ReadError(
        "BytesAfterNoSamples",
        [] {
            fx::Spec s = WithoutSamples();
            s.Trailing = {1, 2, 3};
            return fx::Build(s).Bytes;
        },
        LoadTrailingBytes),
};

class RefusedTR5 : public TR5Refusal, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTR5, SayWhyAndLeaveTheOpenLevelAsItWas) {
    ExpectRefused(GetParam(), open, before, "refused.trc");
}

INSTANTIATE_TEST_SUITE_P(TR5, RefusedTR5, ::testing::ValuesIn(kRefusedTR5),
                         [](const auto& info) { return std::string(info.param.Name); });

// Cut at any section boundary, or one byte into a section, the level data or the samples
// run past the end of the file.
TEST_F(TR5Refusal, CutAnywhereIsReadBeyondEnd) {
    std::vector<std::size_t> cuts = {built.Bytes.size() - 1};
    for (const auto& [name, offset] : built.Sections) {
        cuts.push_back(offset);
        cuts.push_back(offset + 1);
    }
    for (std::size_t cut : cuts) {
        const fx::Bytes bytes(built.Bytes.begin(),
                              built.Bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        ExpectReadBeyondEnd(bytes, "cut at " + std::to_string(cut));
    }
}

// Sizes and counts larger than what follows them are refused before anything that large
// is allocated.
TEST_F(TR5Refusal, SizesPastTheEndAreReadBeyondEnd) {
    struct Case {
        const char* Section;
        std::size_t Skip;
        int Width;
        std::uint32_t Value;
    };
    const Case cases[] = {
        {"LevelDataSize", 0, 8, 0xFFFFFFFF},  // both sizes, alike
        {"LevelDataSize", 0, 8, 0x7FFFFFF0},     {"Rooms", 0, 4, 0xFFFFFFFF},
        {"Rooms[3]", 4, 4, 0xFFFFFFF0},  // the last room's size, past the level data
        {"Moveables", 0, 4, 0xFFFFFFFF},         {"ObjectTexturesTR4", 0, 4, 0x7FFFFFFF},
        {"AIObjects", 0, 4, 0xFFFFFFFF},         {"SoundDetails", 0, 4, 0xFFFFFFFF},
        {"SampleIndices", 0, 4, 0xFFFFFFFF},     {"NumSamples", 0, 4, 0xFFFFFFFF},
        {"Samples[1]", 4, 4, 0xFFFFFFFF},  // CompressedSize
        {"MiscTextilesChunk", 4, 4, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        fx::Bytes b = built.Bytes;
        const std::size_t at = built.Offset(c.Section) + c.Skip;
        for (int i = 0; i < c.Width; ++i)
            b.at(at + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>(c.Value >> (8 * (i % 4)));
        ExpectReadBeyondEnd(b, c.Section);
    }
}

TEST_F(TR5Refusal, DamagedStreamIsADecompressionError) {
    fx::Bytes b = built.Bytes;
    const std::size_t stream = built.Offset("Textiles16Chunk") + 8;
    for (std::size_t i = 2; i < 18; ++i) b.at(stream + i) = 0xFF;
    EXPECT_THROW(LoadLevel(open, Put(b, "damaged.trc")), EDecompressionError);
    EXPECT_TRUE(open == before);
    EXPECT_TRUE(box.Calls.empty());
}

}  // namespace
