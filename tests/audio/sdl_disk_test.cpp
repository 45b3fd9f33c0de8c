// The real SDL path, through SDL's "disk" audio driver, which writes what the device plays
// to a file: when PlayWav returns, the whole decoded sound must be in that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "encode.h"
#include "audio/sdl_player.h"
#include "audio/wavformat.h"

namespace {

std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

TEST(SdlDiskDriver, PlayedSamplesReachTheOutput) {
    auto dir =
        std::filesystem::temp_directory_path() / ("quenvar-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "out.raw").string();
    // Set before SDL starts: the player starts it on its first sound.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);

    // A short MS ADPCM sound (the driver plays in real time): about 0.1 s at 22050 Hz.
    const int frames = 2345;
    auto image =
        audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 1, audiotest::Tone(frames, 1));
    auto decoded = audio::DecodeWav(image.data(), image.size());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->Frames(), std::size_t(frames));

    SdlSoundPlayer player;
    ASSERT_TRUE(player.PlayWav(image.data(), image.size()));

    // The device plays the sound's own format, so the decoded values appear unchanged,
    // after whatever silence the device sounded before the queue reached it.
    std::vector<float> played = ReadFloats(out);
    auto start = std::find_if(played.begin(), played.end(), [](float v) { return v != 0.0f; });
    auto firstSound = std::find_if(decoded->Samples.begin(), decoded->Samples.end(),
                                   [](float v) { return v != 0.0f; });
    ASSERT_NE(start, played.end()) << "the output is silent";
    std::size_t lead = std::size_t(firstSound - decoded->Samples.begin());
    ASSERT_GE(std::size_t(start - played.begin()), lead);
    start -= static_cast<std::ptrdiff_t>(lead);
    ASSERT_GE(std::size_t(played.end() - start), decoded->Samples.size())
        << "the output ends before the sound";
    EXPECT_TRUE(std::equal(decoded->Samples.begin(), decoded->Samples.end(), start));
    // Beyond the sound only the few device buffers (1024 frames) sounded while it drained.
    EXPECT_LE(played.size(), decoded->Samples.size() + 8 * 1024);
    std::filesystem::remove_all(dir);
}

}  // namespace
