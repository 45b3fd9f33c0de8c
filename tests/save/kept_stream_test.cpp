// A level saved again reuses the zlib streams of its unchanged chunks from the save
// before; the file must be byte for byte what compressing anew gives, and a chunk whose
// contents changed in any byte must be compressed anew.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "fixtures/fixtures.h"
#include "synth/synth.h"
#include "trformato/trformato.h"
#include "zfiles/zfiles.h"

namespace {

class KeptStreams : public ::testing::Test {
  protected:
    void TearDown() override { SetCompressFaultHook({}); }

    // Counts the chunks compressed by fn, by the length of their contents.
    template <class Fn>
    std::multiset<std::int32_t> Compressed(Fn fn) {
        std::multiset<std::int32_t> sizes;
        std::mutex m;
        SetCompressFaultHook([&](const std::uint8_t*, std::int32_t n) {
            std::lock_guard<std::mutex> lock(m);
            sizes.insert(n);
            return false;
        });
        fn();
        SetCompressFaultHook({});
        return sizes;
    }

    // The file that compressing every chunk anew gives for the level as it is.
    fx::Bytes Fresh(const TR2_Nivel& level) {
        TR2_Nivel copy = level;
        for (TR4_Chunk* c : {&copy.Textiles32Chunk, &copy.Textiles16Chunk, &copy.MiscTextilesChunk,
                             &copy.GeometryChunk})
            c->Kept.Clear();
        SaveLevel(copy, dir_ / "fresh.tr4", 4);
        return fx::ReadFile(dir_ / "fresh.tr4");
    }

    TR2_Nivel level_ = synth::MakeTR4({2, 200000, 12, 2000}, 5);
    fx::TempDir dir_;
};

TEST_F(KeptStreams, UnchangedLevelSavedAgainCompressesNothing) {
    auto first = Compressed([&] { SaveLevel(level_, dir_ / "a.tr4", 4); });
    EXPECT_EQ(first.size(), 4u);
    auto second = Compressed([&] { SaveLevel(level_, dir_ / "b.tr4", 4); });
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(fx::ReadFile(dir_ / "b.tr4"), fx::ReadFile(dir_ / "a.tr4"));
    EXPECT_EQ(fx::ReadFile(dir_ / "b.tr4"), Fresh(level_));
}

// An edit to the sounds changes the level data only: the texture chunks are reused.
TEST_F(KeptStreams, AnEditToTheSoundsCompressesOnlyTheLevelData) {
    SaveLevel(level_, dir_ / "a.tr4", 4);
    level_.SoundDetails.at(0).Volume ^= 0x55;
    auto sizes = Compressed([&] { SaveLevel(level_, dir_ / "b.tr4", 4); });
    EXPECT_EQ(sizes, std::multiset<std::int32_t>{
                         static_cast<std::int32_t>(level_.GeometryChunk.UncompressedSize)});
    EXPECT_EQ(fx::ReadFile(dir_ / "b.tr4"), Fresh(level_));
}

// Any change to a chunk's contents, wherever it lies, or to its length, is seen: the
// chunk is compressed anew and the file is what compressing anew gives.
TEST_F(KeptStreams, ChangedContentsAreNeverServedByTheOldStream) {
    struct Change {
        const char* Name;
        void (*Apply)(TR2_Nivel&);
        std::size_t Chunk;
    };
    const Change changes[] = {
        {"first byte of the 32-bit pages", [](TR2_Nivel& L) { L.Textiles32Chunk.Data[0] ^= 1; }, 0},
        {"middle of the 16-bit pages",
         [](TR2_Nivel& L) { L.Textiles16[L.Textiles16.size() / 2] ^= 0x80; }, 1},
        {"last byte of the misc pages",
         [](TR2_Nivel& L) { L.MiscTextilesChunk.Data[L.MiscTextilesChunk.Data.size() - 1] ^= 1; },
         2},
        {"32-bit pages one byte shorter",
         [](TR2_Nivel& L) { --L.Textiles32Chunk.UncompressedSize; }, 0},
        {"16-bit pages one byte longer",
         [](TR2_Nivel& L) {
             L.Textiles16.resize(L.Textiles16.size() + 1);
             ++L.Textiles16Chunk.UncompressedSize;
         },
         1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.Name);
        TR2_Nivel level = level_;
        SaveLevel(level, dir_ / "a.tr4", 4);
        c.Apply(level);
        const std::int32_t sizes[] = {
            static_cast<std::int32_t>(level.Textiles32Chunk.UncompressedSize),
            static_cast<std::int32_t>(level.Textiles16Chunk.UncompressedSize),
            static_cast<std::int32_t>(level.MiscTextilesChunk.UncompressedSize)};
        auto compressed = Compressed([&] { SaveLevel(level, dir_ / "b.tr4", 4); });
        EXPECT_EQ(compressed, std::multiset<std::int32_t>{sizes[c.Chunk]});
        EXPECT_EQ(fx::ReadFile(dir_ / "b.tr4"), Fresh(level));
    }
}

}  // namespace
