// Failures in the middle of the memory file's and the compression calls' work: an
// allocation that fails while a block grows, and a deflate that fills its output. The
// executable is linked with realloc, deflate, deflateInit_ and deflateEnd wrapped, so that
// the calls made inside the core pass through the switches below.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "fixtures/fixtures.h"
#include "zfiles/zfiles.h"

extern "C" {
void* __real_realloc(void* p, std::size_t n);
int __real_deflate(z_streamp strm, int flush);
int __real_deflateInit_(z_streamp strm, int level, const char* version, int size);
int __real_deflateEnd(z_streamp strm);
}

namespace {

// The next realloc of at least this many bytes fails (once); SIZE_MAX: none.
std::size_t gFailReallocFrom = SIZE_MAX;
// deflate reports its output room full without writing anything.
bool gDeflateFillsOutput = false;
int gDeflateInits = 0, gDeflateEnds = 0;

}  // namespace

extern "C" void* __wrap_realloc(void* p, std::size_t n) {
    if (n >= gFailReallocFrom) {
        gFailReallocFrom = SIZE_MAX;
        return nullptr;
    }
    return __real_realloc(p, n);
}

extern "C" int __wrap_deflate(z_streamp strm, int flush) {
    if (!gDeflateFillsOutput) return __real_deflate(strm, flush);
    strm->next_out += strm->avail_out;
    strm->avail_out = 0;
    return Z_OK;
}

extern "C" int __wrap_deflateInit_(z_streamp strm, int level, const char* version, int size) {
    ++gDeflateInits;
    return __real_deflateInit_(strm, level, version, size);
}

extern "C" int __wrap_deflateEnd(z_streamp strm) {
    ++gDeflateEnds;
    return __real_deflateEnd(strm);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

class Faults : public ::testing::Test {
  protected:
    void TearDown() override {
        gFailReallocFrom = SIZE_MAX;
        gDeflateFillsOutput = false;
    }
};

// A write that needs a larger buffer than the allocator gives changes nothing: Size stays
// within Capacity, and the memory file goes on working afterwards.
TEST_F(Faults, FailedGrowthOfTheMemoryFileLeavesItAsItWas) {
    fx::TempDir dir;
    TZfile f;
    ZAssign(f, dir / "f");
    ZRewrite(f, 1);
    ZBlockWrite(f, "abc", 3);
    Bytes big(300000, 0x5A);
    gFailReallocFrom = ZGrowthStep + 1;
    EXPECT_THROW(ZBlockWrite(f, big.data(), static_cast<std::int32_t>(big.size())), EOutOfMemory);
    EXPECT_EQ(f.Size, 3);
    EXPECT_EQ(f.Position, 3);
    EXPECT_EQ(f.Capacity, ZGrowthStep);
    ZBlockWrite(f, "de", 2);
    ZClose(f, true);
    EXPECT_EQ(fx::ReadFile(dir / "f"), (Bytes{'a', 'b', 'c', 'd', 'e'}));
}

// When the output block cannot grow, the deflate state is released with it.
TEST_F(Faults, FailedGrowthOfTheCompressedOutputEndsTheStream) {
    Bytes data(1000, 7);
    gDeflateInits = gDeflateEnds = 0;
    gDeflateFillsOutput = true;
    gFailReallocFrom = 1280 + 256;  // the first length is 1280; its first growth fails
    EXPECT_THROW(ZCompressBuffer(data.data(), 1000), EOutOfMemory);
    EXPECT_EQ(gDeflateInits, 1);
    EXPECT_EQ(gDeflateEnds, 1);
}

// A guess too large for the memory at hand costs nothing but the attempt: the output starts
// at one step instead and the contents come out whole.
TEST_F(Faults, GuessTooLargeForTheAllocatorStartsSmall) {
    Bytes data(200000, 3);
    Bytes input = fx::Deflate(data);
    gFailReallocFrom = 100000;  // more than one step, less than the guess
    Block out = ZDecompressBuffer(input.data(), static_cast<std::int32_t>(input.size()), 150000);
    EXPECT_EQ(gFailReallocFrom, SIZE_MAX);  // the guess was tried
    EXPECT_TRUE(Bytes(out.begin(), out.end()) == data);
}

}  // namespace
