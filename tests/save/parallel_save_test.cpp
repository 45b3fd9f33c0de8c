// The TR4 chunks are compressed and decompressed on several threads; the file must not
// depend on it, and a failure in any chunk must leave the previous file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include "fixtures/fixtures.h"
#include "synth/synth.h"
#include "trformato/trformato.h"
#include "zfiles/zfiles.h"

namespace {

class ParallelChunks : public ::testing::Test {
  protected:
    void TearDown() override {
        SetChunkThreads(ChunkThreads::ByCost);
        SetCompressFaultHook({});
        SetThreadStartHook({});
    }
    // Saves a copy of the level, so that every save compresses every chunk: the level
    // itself never holds streams of an earlier save.
    void Save(const std::string& name) {
        TR2_Nivel copy = level_;
        SaveLevel(copy, dir_ / name, 4);
    }

    TR2_Nivel level_ = synth::MakeTR4({2, 200000, 12, 2000}, 3);
    fx::TempDir dir_;
};

TEST_F(ParallelChunks, SaveGivesTheSameBytesAsSerialAndLoadsTheSameLevel) {
    SetChunkThreads(ChunkThreads::Never);
    Save("serial.tr4");
    SetChunkThreads(ChunkThreads::Always);
    Save("parallel.tr4");
    auto serial = fx::ReadFile(dir_ / "serial.tr4");
    EXPECT_EQ(serial, fx::ReadFile(dir_ / "parallel.tr4"));

    TR2_Nivel a, b;
    SetChunkThreads(ChunkThreads::Never);
    ASSERT_EQ(LoadLevel(a, dir_ / "parallel.tr4"), LoadDone);
    SetChunkThreads(ChunkThreads::Always);
    ASSERT_EQ(LoadLevel(b, dir_ / "parallel.tr4"), LoadDone);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.Textiles32Chunk.Data, level_.Textiles32Chunk.Data);
    EXPECT_EQ(SerializeLevelData(b, 4), SerializeLevelData(level_, 4));
}

TEST_F(ParallelChunks, CompressionFailureInAnyChunkLeavesThePreviousFile) {
    const fx::Bytes previous = {'o', 'l', 'd'};
    Block levelData = SerializeLevelData(level_, 4);
    // The four inputs by their sizes, which differ in this level.
    const std::int32_t sizes[] = {
        static_cast<std::int32_t>(level_.Textiles32Chunk.UncompressedSize),
        static_cast<std::int32_t>(level_.Textiles16Chunk.UncompressedSize),
        static_cast<std::int32_t>(level_.MiscTextilesChunk.UncompressedSize),
        static_cast<std::int32_t>(levelData.size())};
    for (bool parallel : {true, false}) {
        for (std::int32_t failing : sizes) {
            SCOPED_TRACE(testing::Message() << "parallel " << parallel << ", chunk of " << failing);
            SetChunkThreads(parallel ? ChunkThreads::Always : ChunkThreads::Never);
            SetCompressFaultHook(
                [failing](const std::uint8_t*, std::int32_t n) { return n == failing; });
            fx::WriteFile(dir_ / "level.tr4", previous);
            EXPECT_THROW(Save("level.tr4"), ECompressionError);
            EXPECT_EQ(fx::ReadFile(dir_ / "level.tr4"), previous);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
        }
    }
}

// A thread that cannot be started, whatever the reason, leaves its share of the work to
// the threads that run: the file and the level read back are those made without threads.
TEST_F(ParallelChunks, AFailureToStartAThreadLeavesTheWorkToTheCallingThread) {
    SetChunkThreads(ChunkThreads::Never);
    Save("serial.tr4");
    const auto serial = fx::ReadFile(dir_ / "serial.tr4");
    TR2_Nivel expected;
    ASSERT_EQ(LoadLevel(expected, dir_ / "serial.tr4"), LoadDone);

    SetChunkThreads(ChunkThreads::Always);
    for (int failing = 0; failing < 3; ++failing) {
        for (bool noMemory : {true, false}) {
            SCOPED_TRACE(testing::Message() << "start " << failing << ", bad_alloc " << noMemory);
            int starts = 0;
            SetThreadStartHook([&] {
                if (starts++ != failing) return;
                if (noMemory) throw std::bad_alloc();
                throw std::system_error(EAGAIN, std::generic_category());
            });
            Save("threads.tr4");
            EXPECT_EQ(fx::ReadFile(dir_ / "threads.tr4"), serial);
            starts = 0;
            TR2_Nivel loaded;
            ASSERT_EQ(LoadLevel(loaded, dir_ / "serial.tr4"), LoadDone);
            EXPECT_TRUE(loaded == expected);
        }
    }
}

}  // namespace
