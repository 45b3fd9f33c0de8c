// Decoding of WAV images for the player: the formats libsndfile reads, the trim of ADPCM
// images to their "fact" count, refusal of data that is no sound, and a missing device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "encode.h"
#include "audio/sdl_player.h"
#include "audio/wavformat.h"

namespace {

using audiotest::Bytes;
using audiotest::Encode;
using audiotest::Tone;

struct FormatCase {
    const char* name;
    int format;
    int channels;
    int frames;
    double tolerance;  // root mean square difference from the source values, full scale 1
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

double RmsError(const std::vector<float>& decoded, const std::vector<short>& source) {
    double sum = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        double d = decoded[i] - source[i] / 32768.0;
        sum += d * d;
    }
    return std::sqrt(sum / double(source.size()));
}

class DecodeFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormats, GivesTheSourceFramesBack) {
    const FormatCase& c = GetParam();
    auto source = Tone(c.frames, c.channels);
    Bytes image = Encode(c.format, 22050, c.channels, source);

    auto sound = audio::DecodeWav(image.data(), image.size());
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->Rate, 22050);
    EXPECT_EQ(sound->Channels, c.channels);
    ASSERT_EQ(sound->Frames(), std::size_t(c.frames));
    EXPECT_LE(RmsError(sound->Samples, source), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeFormats,
    ::testing::Values(FormatCase{"Pcm16Mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000, 0.0},
                      FormatCase{"PcmU8Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 700, 0.01},
                      FormatCase{"FloatMono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 500, 1e-7},
                      FormatCase{"MsAdpcmMono", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 1234, 0.03},
                      FormatCase{"MsAdpcmStereo", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 777, 0.03},
                      FormatCase{"AiffPcm16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 300, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes count into the image's "fact" chunk.
void SetFact(Bytes& image, std::uint32_t count) {
    for (std::size_t i = 12; i + 12 <= image.size(); ++i)
        if (std::memcmp(image.data() + i, "fact", 4) == 0) {
            for (int k = 0; k < 4; ++k) image[i + 8 + k] = std::uint8_t(count >> (8 * k));
            return;
        }
    FAIL() << "no fact chunk";
}

class DecodeTrim : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeTrim, AdpcmEndsAtTheFactCount) {
    const FormatCase& c = GetParam();
    auto source = Tone(c.frames, c.channels);
    Bytes image = Encode(c.format, 22050, c.channels, source);
    // libsndfile's IMA writer records its padded length; a real file records the true one.
    SetFact(image, std::uint32_t(c.frames));
    // The decoder pads the last block: without the trim the sound would run on.
    ASSERT_GT(audiotest::RawFrames(image), c.frames);

    auto full = audio::DecodeWav(image.data(), image.size());
    ASSERT_TRUE(full);
    ASSERT_EQ(full->Frames(), std::size_t(c.frames));
    EXPECT_LE(RmsError(full->Samples, source), c.tolerance);

    // The count is taken from the chunk, not from the length that was written.
    SetFact(image, 1000);
    auto cut = audio::DecodeWav(image.data(), image.size());
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->Frames(), 1000u);
    EXPECT_TRUE(std::equal(cut->Samples.begin(), cut->Samples.end(), full->Samples.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Adpcm, DecodeTrim,
    ::testing::Values(FormatCase{"MsMono", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 1234, 0.03},
                      FormatCase{"MsStereo", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 1111, 0.03},
                      FormatCase{"ImaMono", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 1234, 0.03}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeFact, OnlyShortensAdpcm) {
    // A PCM image with a "fact" chunk keeps every frame: only ADPCM is padded.
    Bytes image = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, Tone(400, 1));
    Bytes withFact(image.begin(), image.begin() + 12);
    const std::uint8_t fact[] = {'f', 'a', 'c', 't', 4, 0, 0, 0, 10, 0, 0, 0};
    withFact.insert(withFact.end(), std::begin(fact), std::end(fact));
    withFact.insert(withFact.end(), image.begin() + 12, image.end());
    std::uint32_t riff = std::uint32_t(withFact.size() - 8);
    for (int i = 0; i < 4; ++i) withFact[4 + i] = std::uint8_t(riff >> (8 * i));
    auto sound = audio::DecodeWav(withFact.data(), withFact.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Frames(), 400u);
}

Bytes Riff(const Bytes& chunks) {
    const char head[] = "RIFF\0\0\0\0WAVE";
    Bytes b(12 + chunks.size());
    std::copy(head, head + 12, b.begin());
    std::copy(chunks.begin(), chunks.end(), b.begin() + 12);
    return b;
}

TEST(FactSampleCount, FindsTheChunkOrNothing) {
    // An odd-length chunk is followed by a pad byte.
    Bytes odd = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    Bytes fact = {'f', 'a', 'c', 't', 4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    Bytes both = odd;
    both.insert(both.end(), fact.begin(), fact.end());
    Bytes image = Riff(both);
    EXPECT_EQ(audio::FactSampleCount(image.data(), image.size()), 0x12345678u);

    struct Case {
        const char* what;
        Bytes image;
    };
    Bytes huge = {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF};
    huge.insert(huge.end(), fact.begin(), fact.end());
    Bytes shortFact = {'f', 'a', 'c', 't', 2, 0, 0, 0, 1, 0};
    Bytes notWave = image;
    notWave[8] = 'X';
    const Case refused[] = {
        {"no fact chunk", Riff(odd)},
        {"fact shorter than a count", Riff(shortFact)},
        {"fact cut off by the end", Bytes(image.begin(), image.end() - 2)},
        {"a chunk length past the end", Riff(huge)},
        {"not RIFF/WAVE", notWave},
        {"shorter than a header", Bytes{'R', 'I', 'F', 'F'}},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(audio::FactSampleCount(c.image.data(), c.image.size())) << c.what;
}

TEST(DecodeRefusal, DataThatIsNoSoundGivesFalse) {
    std::mt19937 rng(7);
    Bytes noise(2000);
    for (auto& b : noise) b = std::uint8_t(rng());
    Bytes pcm = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, Tone(100, 1));
    Bytes headerOnly(pcm.begin(), pcm.begin() + 20);
    Bytes badFormat = pcm;
    badFormat[20] = 0x55, badFormat[21] = 0x55;  // a format tag no decoder knows
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {{"empty", {}},
                          {"noise", noise},
                          {"header cut short", headerOnly},
                          {"unknown format tag", badFormat}};
    SdlSoundPlayer player;
    for (const auto& c : cases) {
        EXPECT_FALSE(audio::DecodeWav(c.image.data(), c.image.size())) << c.what;
        EXPECT_FALSE(player.PlayWav(c.image.data(), c.image.size())) << c.what;
    }
    EXPECT_FALSE(player.PlayWav(nullptr, 0));
}

TEST(PlayerDevice, NoAudioDriverGivesFalse) {
    // In a fresh process, so that SDL starts with the driver named here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes image = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, Tone(200, 1));
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            SdlSoundPlayer player;
            std::exit(player.PlayWav(image.data(), image.size()) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
