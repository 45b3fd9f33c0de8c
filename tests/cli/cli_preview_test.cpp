// "play --as-game" run as a program on levels whose records say how the game plays them:
// the WAV it writes (decoded here with the audio libraries), the trigger lines it prints,
// and its refusals.
#include <cmath>
#include <regex>

#include "audio/wavformat.h"
#include "cli_harness.h"

namespace {

using namespace clitest;

// Slot 0 of a TR4 level: one record, one sample of `frames` frames at 22050 Hz (a tone of
// amplitude 8000 of 32768).
fx::Spec OneSlot(fx::Detail d, int frames = 22050) {
    fx::Spec spec;
    spec.SoundMap = {0};
    d.Flags = static_cast<std::uint16_t>(d.Flags | (1 << 2));
    spec.Details = {d};
    spec.Samples = {fx::Wav(frames, 22050, 2)};
    return spec;
}

struct Rendered {
    Result run;
    std::optional<audio::DecodedSound> sound;
    float Peak() const {
        float p = 0;
        for (float v : sound->Samples) p = std::max(p, std::fabs(v));
        return p;
    }
};

class PreviewCli : public Cli {
  protected:
    Rendered Render(const fx::Spec& spec, std::vector<std::string> extra = {}) {
        const std::string level = Level(spec);
        const std::string out = dir / "preview.wav";
        std::vector<std::string> args = {"play", level, "0", "--as-game", "--seed", "5", "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        Rendered r{Run(args), std::nullopt};
        if (r.run.status == 0 && fs::exists(out)) {
            const fx::Bytes bytes = fx::ReadFile(out);
            r.sound = audio::DecodeWav(bytes.data(), bytes.size());
            const audio::WavInfo info = audio::InspectWav(bytes);
            EXPECT_EQ(info.Format.Codec, audio::WavCodec::Pcm16);
            EXPECT_EQ(info.Format.Channels, 1);
            EXPECT_EQ(info.Format.Rate, 44100);
            fs::remove(out);
        }
        return r;
    }
};

// The pitch byte sets the speed: 1 s of sound lasts 1 s at pitch 0, 2/3 s at +64 (speed
// 1.5) and 2 s at -64 (speed 0.5), at the preview's 44100 Hz.
TEST_F(PreviewCli, PitchSetsTheRenderedLength) {
    const std::pair<std::uint8_t, double> cases[] = {{0, 44100}, {64, 29400}, {192, 88200}};
    for (const auto& [pitch, frames] : cases) {
        Rendered r = Render(OneSlot({0, 255, 9, 0, pitch, 0}));
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        ASSERT_TRUE(r.sound);
        EXPECT_NEAR(double(r.sound->Frames()), frames, frames * 0.005) << int(pitch);
    }
}

// Volume and distance scale the amplitude: volume 25 % (byte 64) a quarter of 100 %, and
// six blocks of a ten-block range 1 - sin(45 degrees) of the sound at the listener.
TEST_F(PreviewCli, VolumeAndDistanceScaleTheAmplitude) {
    Rendered full = Render(OneSlot({0, 255, 9, 0, 0, 0}));
    Rendered quarter = Render(OneSlot({0, 64, 9, 0, 0, 0}));
    Rendered far = Render(OneSlot({0, 255, 9, 0, 0, 0}), {"--distance", "6"});
    ASSERT_TRUE(full.sound && quarter.sound && far.sound) << full.run.err;
    // TR4's loudest record is half of the engine's full scale.
    EXPECT_NEAR(full.Peak(), 0.244 * 255 * 64 / 32767, 0.005);
    EXPECT_NEAR(quarter.Peak() / full.Peak(), 64.0 / 255, 0.005);
    EXPECT_NEAR(far.Peak() / full.Peak(), 1 - std::sqrt(0.5), 0.005);
}

// Chance 128 plays a trigger with probability 129/256: the count the report gives for 1000
// triggers lies within four standard deviations, and so many trigger lines name a sample.
TEST_F(PreviewCli, ChanceSkipsAboutHalfOfTheTriggers) {
    Rendered r =
        Render(OneSlot({0, 255, 9, 128, 0, 0}, 50), {"--times", "1000", "--interval", "5"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.run.out, m, std::regex("slot 0: (\\d+) of 1000 triggers sounded \\(seed 5\\)")))
        << r.run.out;
    const int sounded = std::stoi(m[1]);
    const double q = 129.0 / 256, sd = std::sqrt(1000 * q * (1 - q));
    EXPECT_GT(sounded, 1000 * q - 4 * sd);
    EXPECT_LT(sounded, 1000 * q + 4 * sd);
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = r.run.out.find(what); at != std::string::npos;
             at = r.run.out.find(what, at + 1))
            ++n;
        return int(n);
    };
    const int lines = count(": sample 0, speed"), skipped = count("skipped (chance)");
    EXPECT_EQ(lines, sounded);
    EXPECT_EQ(lines + skipped, 1000);
}

// The random pitch flag varies each trigger's speed by up to about 9 % either way; the
// same seed renders the same bytes.
TEST_F(PreviewCli, RandomPitchVariesAndTheSeedRepeats) {
    const fx::Spec spec = OneSlot({0, 255, 9, 0, 0, 0x2000}, 100);
    Rendered r = Render(spec, {"--times", "200", "--interval", "20"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    double low = 2, high = 0;
    const std::regex speed("speed (\\d+\\.\\d+)");
    for (auto it = std::sregex_iterator(r.run.out.begin(), r.run.out.end(), speed);
         it != std::sregex_iterator(); ++it) {
        low = std::min(low, std::stod((*it)[1]));
        high = std::max(high, std::stod((*it)[1]));
    }
    EXPECT_GE(low, 1 - 0.0916);
    EXPECT_LT(low, 1 - 0.07);
    EXPECT_LE(high, 1 + 0.0916);
    EXPECT_GT(high, 1 + 0.07);
    Rendered again = Render(spec, {"--times", "200", "--interval", "20"});
    ASSERT_TRUE(r.sound && again.sound);
    EXPECT_EQ(r.sound->Samples, again.sound->Samples);
    EXPECT_EQ(r.run.out, again.run.out);
}

// A looped record: written to the length asked for, sounding to its end; without a length
// it cannot be written. Wait and rewind as the report tells them.
TEST_F(PreviewCli, ModesAsTheGamePlaysThem) {
    Rendered loop = Render(OneSlot({0, 255, 9, 0, 0, 3}, 2205), {"--length", "1.5"});
    ASSERT_EQ(loop.run.status, 0) << loop.run.err;
    ASSERT_TRUE(loop.sound);
    EXPECT_EQ(loop.sound->Frames(), 66150u);
    float tail = 0;
    for (std::size_t i = loop.sound->Frames() - 2205; i < loop.sound->Frames(); ++i)
        tail = std::max(tail, std::fabs(loop.sound->Samples[i]));
    EXPECT_GT(tail, 0.1f);

    Rendered endless = Render(OneSlot({0, 255, 9, 0, 0, 3}, 2205));
    EXPECT_EQ(endless.run.status, 2);
    EXPECT_NE(endless.run.err.find("slot 0 loops and never ends; give --length"), std::string::npos)
        << endless.run.err;

    // 0.5 s of sound triggered every 0.2 s: wait ignores the two triggers that come while
    // it plays, rewind starts again each time.
    const std::pair<std::uint16_t, std::vector<std::string>> modes[] = {
        {1, {"sample 0, speed", "ignored", "ignored", "sample 0, speed"}},
        {2, {"sample 0, speed", "(restarted)", "(restarted)", "(restarted)"}},
    };
    for (const auto& [mode, expected] : modes) {
        Rendered r =
            Render(OneSlot({0, 255, 9, 0, 0, mode}, 11025), {"--times", "4", "--interval", "200"});
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        std::istringstream lines(r.run.out);
        std::string line;
        for (const std::string& what : expected) {
            std::getline(lines, line);
            EXPECT_NE(line.find(what), std::string::npos) << mode << ": " << line;
        }
    }
}

// Without -o the preview plays through the audio device (SDL's disk driver here); each
// layout's record and samples are read as that layout stores them.
TEST_F(PreviewCli, PlaysThroughTheDeviceInEveryLayout) {
    fx::Spec tr1;
    tr1.Kind = 1;
    tr1.SoundMap = {0};
    tr1.Details = {{0, 0xFF, 0x7F, 0, 0, 1 << 2}};  // volume 32767, always (mode 0: wait)
    tr1.Samples = {fx::Wav8(4410, 22050, 3)};
    fx::Spec tr4 = OneSlot({0, 255, 9, 0, 0, 0}, 4410);
    fx::Spec tr5 = tr4;
    tr5.Kind = 5;
    for (const fx::Spec& spec : {tr1, tr4, tr5}) {
        const std::string out = dir / "played.raw";
        Result r = Run({"play", Level(spec, "level" + std::to_string(spec.Kind)), "0", "--as-game"},
                       {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out}});
        ASSERT_EQ(r.status, 0) << spec.Kind << r.err;
        EXPECT_GT(Peak(fx::ReadFile(out)), 0.05f) << spec.Kind;
        EXPECT_NE(r.out.find("slot 0: 1 of 1 triggers sounded (seed "), std::string::npos) << r.out;
    }

    // TR2 keeps its samples in the MAIN.SFX beside the level.
    fx::TempDir game;
    fx::Spec tr2;
    tr2.Kind = 2;
    tr2.SoundMap = {0};
    tr2.Details = {{0, 0xFF, 0x7F, 0, 0, 1 << 2}};
    tr2.SampleIndices = std::vector<std::uint32_t>{0};
    fx::WriteFile(game / "level.tr2", fx::Build(tr2).Bytes);
    fx::WriteFile(game / "MAIN.SFX", fx::MainSfx({fx::Wav(4410, 22050, 4)}));
    Rendered r{Run({"play", game / "level.tr2", "0", "--as-game", "-o", dir / "tr2.wav"}), {}};
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const fx::Bytes wav = fx::ReadFile(dir / "tr2.wav");
    r.sound = audio::DecodeWav(wav.data(), wav.size());
    ASSERT_TRUE(r.sound);
    EXPECT_GT(r.Peak(), 0.2f);
}

// What the command refuses: the options without --as-game, an empty slot, a slot outside
// the map, a sample that is no sound.
TEST_F(PreviewCli, Refusals) {
    fx::Spec spec = OneSlot({0, 255, 9, 0, 0, 0}, 441);
    spec.SoundMap = {0, -1};
    const std::string level = Level(spec);
    spec.Samples[0] = fx::Bytes(60, 0x33);
    const std::string junk = Level(spec, "junk.tr4");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"play", level, "0", "--times", "3"}, 2, "--times requires --as-game"},
        {{"play", level, "0", "--as-game", "--times", "0"}, 2, "--times"},
        {{"play", level, "1", "--as-game"}, 1, "Empty slot without sound"},
        {{"play", level, "400", "--as-game"}, 1, "400"},
        {{"play", junk, "0", "--as-game", "-o", dir / "junk.wav"},
         1,
         "no sample of slot 0 could be played"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args, {{"SDL_AUDIODRIVER", "dummy"}});
        EXPECT_EQ(r.status, c.status) << c.args[3];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
