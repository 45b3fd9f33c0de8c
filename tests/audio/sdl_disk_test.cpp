// The real SDL path, through SDL's "disk" audio driver, which writes what the device plays
// to a file: when PlayWav returns, the whole decoded sound must be in that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/gamepreview.h"
#include "audio/sdl_player.h"
#include "audio/wavformat.h"
#include "encode.h"

namespace {

std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

// The device sounded exactly the expected frames, in order, with silence allowed between
// them, and closed soon after the last. The disk driver sounds in real time: when the player's
// thread is kept waiting (a busy machine), the queue runs dry and the device writes a block of
// silence before the next frames. That is heard as a gap; what the test checks is that every
// frame comes, in order, and nothing but silence besides. The device waits one buffer after the
// last frame; a second allows for a busy machine, and is still far below the two seconds
// after which a device counts as stalled.
void ExpectHeard(const std::vector<float>& heard, const std::vector<float>& expected, int rate) {
    std::size_t next = 0;  // the next expected frame
    for (std::size_t i = 0; i < heard.size() && next < expected.size(); ++i) {
        if (heard[i] == expected[next])
            ++next;
        else if (heard[i] != 0.0f)
            FAIL() << "frame " << i << " of the output is " << heard[i] << ", not expected frame "
                   << next << " (" << expected[next] << ")";
    }
    ASSERT_EQ(next, expected.size()) << "the output ends before the sound";
    const auto last = std::find_if(heard.rbegin(), heard.rend(), [](float v) { return v != 0; });
    EXPECT_LT(last - heard.rbegin(), rate);
}

// The disk driver's output file, in a folder of the test's own that goes when it ends
// (whether or not the test passed). Set before SDL starts: the player starts it on its
// first sound.
struct DiskOutput {
    explicit DiskOutput(const std::string& tag)
        : dir(std::filesystem::temp_directory_path() /
              ("quenvar-" + tag + "-" + std::to_string(::getpid()))),
          out((dir / "out.raw").string()) {
        std::filesystem::create_directories(dir);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    }
    ~DiskOutput() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string out;
};

TEST(SdlDiskDriver, PlayedSamplesReachTheOutput) {
    const DiskOutput output("audio");

    // A short MS ADPCM sound (the driver plays in real time): about 0.1 s at 22050 Hz.
    const int frames = 2345;
    auto image =
        audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 1, audiotest::Tone(frames, 1));
    auto decoded = audio::DecodeWav(image.data(), image.size());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->Frames(), std::size_t(frames));

    SdlSoundPlayer player;
    ASSERT_TRUE(player.PlayWav(image.data(), image.size()));

    // The device plays the sound's own format, so the decoded values appear unchanged.
    ExpectHeard(ReadFloats(output.out), decoded->Samples, 22050);
}

// A preview played through the device sounds what the same preview renders: the frames
// made while it plays reach the output in order, the same for the same seed.
TEST(SdlDiskDriver, PlayedPreviewMatchesItsRendering) {
    const DiskOutput output("preview");

    auto sample = std::make_shared<audio::PreviewSample>();
    sample->Rate = 22050;
    for (int i = 0; i < 2205; ++i)
        sample->Frames.push_back(float(0.5 * std::sin(2 * 3.14159265358979 * 300 * i / 22050)));
    GameSound sound;
    sound.Gain = 1;
    sound.RangeBlocks = 10;
    sound.RandomPitch = true;
    sound.PitchSpread = 0.09;
    sound.RandomVolume = true;
    sound.VolumeDrop = 0.25;
    audio::PreviewPlan plan;
    plan.Times = 3;
    plan.IntervalSeconds = 0.07;
    plan.Seed = 4;
    audio::GamePreview rendered({sample}, sound, plan);
    const std::vector<float> expected = audio::RenderPreview(rendered);

    audio::GamePreview played({sample}, sound, plan);
    SdlSoundPlayer player;
    ASSERT_TRUE(player.PlaySource(played)) << player.WhyNotPlayed();
    ExpectHeard(ReadFloats(output.out), expected, audio::PreviewRate);
}

// A loop that never ends plays until Stop() from another thread, and then ends at once;
// longer than the two seconds after which a device that takes nothing counts as stalled.
TEST(SdlDiskDriver, EndlessLoopPlaysUntilStopped) {
    const DiskOutput output("loop");

    auto sample = std::make_shared<audio::PreviewSample>();
    sample->Rate = 22050;
    sample->Frames.assign(2205, 0.25f);
    GameSound sound;
    sound.Gain = 1;
    sound.RangeBlocks = 10;
    sound.Mode = PlayMode::Loop;
    audio::GamePreview loop({sample}, sound, audio::PreviewPlan{});
    SdlSoundPlayer player;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2600));
        player.Stop();
    });
    const auto began = std::chrono::steady_clock::now();
    const bool played = player.PlaySource(loop);
    const auto took = std::chrono::steady_clock::now() - began;
    stopper.join();
    EXPECT_FALSE(played);
    EXPECT_EQ(player.LastFailure(), SdlSoundPlayer::Failure::Stopped);
    EXPECT_LT(took, std::chrono::milliseconds(3700));
    // The loop went on past its 0.1 s sample, pass after pass (how many depends on how
    // much processor time the player's thread got on a busy machine).
    std::vector<float> heard = ReadFloats(output.out);
    const auto loud = std::count_if(heard.begin(), heard.end(), [](float v) { return v > 0.2f; });
    EXPECT_GT(loud, 3 * 4410);
}

}  // namespace
