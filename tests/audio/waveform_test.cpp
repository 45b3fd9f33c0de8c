// The peaks a waveform picture is drawn from: taken from decoded frames (PCM, 8-bit and
// ADPCM alike), split into columns by frame, over every channel.
#include "audio/waveform.h"

#include <gtest/gtest.h>

#include "encode.h"

namespace {

using audio::WavePeak;

// 16-bit values that are `high` for the first half of the frames and `low` for the rest.
std::vector<short> Step(int frames, int channels, short high, short low) {
    std::vector<short> v(std::size_t(frames) * std::size_t(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[std::size_t(f * channels + c)] = f < frames / 2 ? high : low;
    return v;
}

audiotest::Bytes Pcm16(const std::vector<short>& values, int channels) {
    return audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, channels, values);
}

TEST(Waveform, ColumnsSplitTheFramesInTimeOrder) {
    // 1000 frames: +0.5 for 500, then -0.25. A column astride the step spans both values.
    const auto image = Pcm16(Step(1000, 1, 16384, -8192), 1);
    struct Case {
        std::size_t columns;
        std::vector<WavePeak> expected;
    };
    const WavePeak high{0.5f, 0.5f}, low{-0.25f, -0.25f}, both{-0.25f, 0.5f};
    const Case cases[] = {
        {1, {both}},
        {2, {high, low}},
        {3, {high, both, low}},  // frames 0-332, 333-665, 666-999
        {4, {high, high, low, low}},
        {0, {both}},  // taken as one column
    };
    for (const Case& c : cases) {
        const auto w = audio::WaveformOfWav(image, c.columns);
        ASSERT_TRUE(w) << c.columns;
        EXPECT_EQ(w->Columns, c.expected) << c.columns << " columns";
        EXPECT_EQ(w->Frames, 1000u);
        EXPECT_EQ(w->Rate, 22050);
    }
}

TEST(Waveform, EveryChannelCounts) {
    // Left +0.5 throughout, right -0.5 throughout: every column spans both.
    std::vector<short> v;
    for (int f = 0; f < 300; ++f) v.insert(v.end(), {16384, -16384});
    const auto w = audio::WaveformOfWav(Pcm16(v, 2), 3);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Columns, std::vector<WavePeak>(3, WavePeak{-0.5f, 0.5f}));
}

TEST(Waveform, FewFramesGiveOneColumnEachAndNoneGiveNone) {
    const auto three = audio::WaveformOfWav(Pcm16({16384, 0, -16384}, 1), 200);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->Columns, (std::vector<WavePeak>{{0.5f, 0.5f}, {0.0f, 0.0f}, {-0.5f, -0.5f}}));
    const auto none = audio::WaveformOfWav(Pcm16({}, 1), 200);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Columns.empty());
    EXPECT_EQ(none->Frames, 0u);
}

// 8-bit WAV is unsigned around 128; MS ADPCM is decoded, not read as bytes: both show the
// sound's own peaks.
TEST(Waveform, EightBitAndAdpcmShowTheSoundsPeaks) {
    const auto eight = audio::WaveformOfWav(
        audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, Step(400, 1, 16384, -16384)),
        2);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->Columns, (std::vector<WavePeak>{{0.5f, 0.5f}, {-0.5f, -0.5f}}));

    // A sine of amplitude 0.6 whose second half is silent, in MS ADPCM: the coded bytes look
    // nothing like it, the decoded frames do (within the codec's error), in 8 columns of 500
    // frames.
    std::vector<short> sine = audiotest::Sine(440, 0.6, 4000, 1, 22050);
    std::fill(sine.begin() + 2000, sine.end(), short(0));
    const auto adpcm = audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 1, sine);
    const auto w = audio::WaveformOfWav(adpcm, 8);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Frames, 4000u);  // the "fact" count, not the padded last block
    ASSERT_EQ(w->Columns.size(), 8u);
    for (std::size_t c : {0u, 1u, 2u, 3u}) {
        EXPECT_NEAR(w->Columns[c].High, 0.6, 0.05) << c;
        EXPECT_NEAR(w->Columns[c].Low, -0.6, 0.05) << c;
    }
    for (std::size_t c : {5u, 6u, 7u}) {  // the codec settles within a block after the step
        EXPECT_LT(w->Columns[c].High, 0.05) << c;
        EXPECT_GT(w->Columns[c].Low, -0.05) << c;
    }
}

TEST(Waveform, NoPeaksForWhatIsNotAudio) {
    const audiotest::Bytes text = {'n', 'o', ' ', 'e', 's', ' ', 'a', 'u', 'd', 'i', 'o'};
    EXPECT_FALSE(audio::WaveformOfWav(text, 10));
    EXPECT_FALSE(audio::WaveformOfWav({}, 10));
}

}  // namespace
