// The output room that the compression calls offer zlib: the first output length and the
// growth steps. The test executable is linked with zlib's deflate and inflate wrapped, so
// every call made by the memory-file unit passes through the recorders below.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "fixtures/fixtures.h"
#include "zfiles/zfiles.h"

extern "C" {
int __real_deflate(z_streamp strm, int flush);
int __real_inflate(z_streamp strm, int flush);
}

namespace {

struct Call {
    unsigned availOut;
    int flush;
};
std::vector<Call> gDeflateCalls, gInflateCalls;

}  // namespace

extern "C" int __wrap_deflate(z_streamp strm, int flush) {
    gDeflateCalls.push_back({strm->avail_out, flush});
    return __real_deflate(strm, flush);
}

extern "C" int __wrap_inflate(z_streamp strm, int flush) {
    gInflateCalls.push_back({strm->avail_out, flush});
    return __real_inflate(strm, flush);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeating(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 7);
    return b;
}

TEST(ZCompressGrowth, FirstOutputLength) {
    // n + n/10 + 12, rounded up to a multiple of 256.
    const std::pair<std::int32_t, unsigned> cases[] = {
        {0, 256}, {1, 256}, {222, 256}, {223, 512}, {1000, 1280}, {100000, 110080},
    };
    for (auto [n, first] : cases) {
        Bytes data = Repeating(static_cast<std::size_t>(n));
        gDeflateCalls.clear();
        Block out = ZCompressBuffer(data.data(), n);
        ASSERT_FALSE(gDeflateCalls.empty()) << n;
        EXPECT_EQ(gDeflateCalls.front().availOut, first) << n;
        for (const Call& c : gDeflateCalls) EXPECT_EQ(c.flush, Z_FINISH) << n;
        EXPECT_LT(out.size(), first) << n;
    }
}

// A TR4 chunk of 1000 compressed bytes read without a guess starts with 1024 bytes of
// room and grows by 1024 each time the room fills.
TEST(ZDecompressGrowth, NoGuessStartsAtTheStepAndGrowsByOneStep) {
    Bytes data = Repeating(10000);
    Bytes input = fx::Deflate(data);
    ASSERT_LT(input.size(), 1000u);
    input.resize(1000, 0);  // bytes after the stream are not looked at
    gInflateCalls.clear();
    Block out = ZDecompressBuffer(input.data(), 1000, 0);
    EXPECT_TRUE(Bytes(out.begin(), out.end()) == data);
    ASSERT_EQ(gInflateCalls.size(), 10u);  // 1024 x 10 >= 10000 > 1024 x 9
    for (const Call& c : gInflateCalls) {
        EXPECT_EQ(c.availOut, 1024u);
        EXPECT_EQ(c.flush, Z_FINISH);
    }
}

TEST(ZDecompressGrowth, GuessIsTheFirstLengthThenOneStep) {
    Bytes data = Repeating(10000);
    Bytes input = fx::Deflate(data);
    const std::int32_t n = static_cast<std::int32_t>(input.size());
    const unsigned step = (static_cast<unsigned>(n) + 255) / 256 * 256;
    for (std::int32_t guess : {1, 300, 9999, 10000, 20000}) {
        gInflateCalls.clear();
        Block out = ZDecompressBuffer(input.data(), n, guess);
        EXPECT_TRUE(Bytes(out.begin(), out.end()) == data) << guess;
        ASSERT_FALSE(gInflateCalls.empty());
        EXPECT_EQ(gInflateCalls.front().availOut, static_cast<unsigned>(guess)) << guess;
        for (std::size_t i = 1; i < gInflateCalls.size(); ++i)
            EXPECT_EQ(gInflateCalls[i].availOut, step) << guess << " call " << i;
        // Exactly as many steps as it takes to hold the contents.
        std::size_t room = static_cast<std::size_t>(guess) + (gInflateCalls.size() - 1) * step;
        EXPECT_GE(room, data.size()) << guess;
        if (gInflateCalls.size() > 1) {
            EXPECT_LE(room - step, data.size()) << guess;
        }
    }
}

// A guess larger than the stream can inflate to (about 1032 times its length) is cut to
// that: the first output room is n x 1032 + 256, and the contents come out whole.
TEST(ZDecompressGrowth, GuessIsCutToWhatTheStreamCanProduce) {
    Bytes data(300000, 0);  // inflates about as far as deflate can go
    Bytes input = fx::Deflate(data);
    const std::int32_t n = static_cast<std::int32_t>(input.size());
    const unsigned most = static_cast<unsigned>(n) * 1032 + 256;
    ASSERT_GT(most, data.size());
    for (std::int32_t guess : {static_cast<std::int32_t>(most) + 1, 0x7FFFFFFF}) {
        gInflateCalls.clear();
        Block out = ZDecompressBuffer(input.data(), n, guess);
        EXPECT_TRUE(Bytes(out.begin(), out.end()) == data) << guess;
        ASSERT_FALSE(gInflateCalls.empty());
        EXPECT_EQ(gInflateCalls.front().availOut, most) << guess;
    }
}

}  // namespace
