// The game preview's renderer: what each trigger does and what the rendered sound holds.
// Samples are made here as plain frames (a constant level, so that a voice shows as a run
// of that level in the output); every random preview has its seed.
#include "audio/gamepreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "audio/wavformat.h"
#include "encode.h"

namespace {

using audio::GamePreview;
using audio::PreviewPlan;
using audio::TriggerOutcome;

constexpr int Rate = audio::PreviewRate;

// A sound at full scale, heard on every trigger, within ten blocks on the quarter-sine
// curve, with the game's random spans (used when the flags are set).
GameSound Sound() {
    GameSound g;
    g.Gain = 1;
    g.RangeBlocks = 10;
    g.Curve = Falloff::QuarterSine;
    g.PitchSpread = 6000.0 / 65536.0;
    g.VolumeDrop = 0.25;
    g.Choices = 1;
    return g;
}

std::shared_ptr<const audio::PreviewSample> Level(float level, int frames, int rate = 22050) {
    auto s = std::make_shared<audio::PreviewSample>();
    s->Rate = rate;
    s->Frames.assign(std::size_t(frames), level);
    return s;
}

std::vector<float> Render(GamePreview& preview) {
    return audio::RenderPreview(preview);
}

// The runs of the output that stand above half the level: one per voice while voices do
// not overlap. Each is (first frame, length).
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<float>& out, float level) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < out.size();) {
        if (std::fabs(out[i]) < level / 2) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < out.size() && std::fabs(out[j]) >= level / 2) ++j;
        runs.emplace_back(i, j - i);
        i = j;
    }
    return runs;
}

float At(const std::vector<float>& out, double seconds) {
    return out.at(std::size_t(seconds * Rate));
}

std::size_t Count(const GamePreview& p, TriggerOutcome outcome) {
    return std::size_t(std::count_if(p.Triggers().begin(), p.Triggers().end(),
                                     [&](const auto& t) { return t.Outcome == outcome; }));
}

// A sound lasts its length divided by its speed: 1 s of 22050 Hz frames at speed 1.5
// (pitch +64) lasts 2/3 s at the preview's rate; speed 0 (pitch -128) is held at the
// slowest rate the resampler reaches, 1/256 of the output rate.
TEST(GamePreview, SpeedSetsTheLength) {
    struct Case {
        double speed;
        int frames;
        double expected;  // output frames
    } cases[] = {
        {1.0, 22050, 44100},
        {1.5, 22050, 44100 / 1.5},
        {0.5, 22050, 88200},
        {0.0, 100, 100 * 256},
    };
    for (const Case& c : cases) {
        GameSound sound = Sound();
        sound.Speed = c.speed;
        GamePreview p({Level(0.5f, c.frames)}, sound, PreviewPlan{});
        std::vector<float> out = Render(p);
        EXPECT_NEAR(double(out.size()), c.expected, c.expected * 0.005 + 64) << c.speed;
        auto runs = Runs(out, 0.5f);
        ASSERT_EQ(runs.size(), 1u) << c.speed;
        EXPECT_NEAR(double(runs[0].second), c.expected, c.expected * 0.005 + 64) << c.speed;
    }
}

// Random pitch: each of 200 triggers plays at its own speed, within about 9 % either way,
// and the speeds reach near both ends; the rendered lengths follow the drawn speeds.
TEST(GamePreview, RandomPitchSpansAboutNinePercent) {
    GameSound sound = Sound();
    sound.RandomPitch = true;
    PreviewPlan plan;
    plan.Times = 200;
    plan.IntervalSeconds = 0.2;
    plan.Seed = 31;
    const int frames = 2205;  // 0.1 s
    GamePreview p({Level(0.5f, frames)}, sound, plan);
    auto runs = Runs(Render(p), 0.5f);
    ASSERT_EQ(p.Triggers().size(), 200u);
    ASSERT_EQ(runs.size(), 200u);
    double low = 2, high = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const double speed = double(frames) * 2 / double(runs[i].second);
        EXPECT_NEAR(speed, p.Triggers()[i].Speed, 0.01) << i;
        low = std::min(low, speed);
        high = std::max(high, speed);
    }
    const double span = 6000.0 / 65536.0;
    EXPECT_GT(low, 1 - span - 0.01);
    EXPECT_LT(low, 1 - span * 0.7);
    EXPECT_LT(high, 1 + span + 0.01);
    EXPECT_GT(high, 1 + span * 0.7);
}

// Chance 128 of 255 plays a trigger with probability 129/256: over 1000 triggers the count
// lies within four standard deviations of 504, and each played trigger sounds once.
TEST(GamePreview, ChanceSkipsTriggers) {
    GameSound sound = Sound();
    sound.Always = false;
    sound.Chance = 129.0 / 256.0;
    PreviewPlan plan;
    plan.Times = 1000;
    plan.IntervalSeconds = 0.01;
    plan.Seed = 7;
    GamePreview p({Level(0.5f, 100)}, sound, plan);
    auto runs = Runs(Render(p), 0.5f);
    const double n = 1000, q = sound.Chance, sd = std::sqrt(n * q * (1 - q));
    const auto played = Count(p, TriggerOutcome::Played);
    EXPECT_GT(double(played), n * q - 4 * sd);
    EXPECT_LT(double(played), n * q + 4 * sd);
    EXPECT_EQ(played + Count(p, TriggerOutcome::Skipped), 1000u);
    EXPECT_EQ(runs.size(), played);

    // Always: every trigger plays.
    GamePreview always({Level(0.5f, 100)}, Sound(), plan);
    Render(always);
    EXPECT_EQ(Count(always, TriggerOutcome::Played), 1000u);
}

// Gain scales the amplitude linearly: a quarter of the gain, a quarter of the peak.
TEST(GamePreview, GainScalesTheAmplitude) {
    auto peak = [](double gain) {
        GameSound sound = Sound();
        sound.Gain = gain;
        auto tone = std::make_shared<audio::PreviewSample>();
        tone->Rate = 22050;
        for (int i = 0; i < 22050; ++i)
            tone->Frames.push_back(float(0.8 * std::sin(2 * 3.14159265358979 * 440 * i / 22050)));
        GamePreview p({tone}, sound, PreviewPlan{});
        std::vector<float> out = Render(p);
        float m = 0;
        for (float v : out) m = std::max(m, std::fabs(v));
        return double(m);
    };
    const double full = peak(1.0);
    EXPECT_NEAR(full, 0.8, 0.02);
    EXPECT_NEAR(peak(0.25) / full, 0.25, 0.0025);
}

// Random volume takes up to its drop off the gain, never more, and varies per trigger.
TEST(GamePreview, RandomVolumeLowersByUpToTheDrop) {
    GameSound sound = Sound();
    sound.RandomVolume = true;
    sound.VolumeDrop = 0.25;
    PreviewPlan plan;
    plan.Times = 200;
    plan.IntervalSeconds = 0.01;
    plan.Seed = 5;
    GamePreview p({Level(0.5f, 100)}, sound, plan);
    Render(p);
    double low = 1, high = 0;
    for (const auto& t : p.Triggers()) {
        low = std::min(low, t.Gain);
        high = std::max(high, t.Gain);
    }
    EXPECT_GE(low, 0.75);
    EXPECT_LT(low, 0.77);
    EXPECT_LE(high, 1.0);
    EXPECT_GT(high, 0.98);
}

// What a trigger does while the slot still sounds: four triggers 0.4 s apart of a 1 s
// sound at level 0.3 (voices that overlap add up).
TEST(GamePreview, ModesDecideWhatARetriggerDoes) {
    using O = TriggerOutcome;
    struct Case {
        PlayMode mode;
        std::vector<O> outcomes;
        float at05, at11, at19;  // the output's level at 0.5 s, 1.1 s and 1.9 s
        double seconds;          // its length
    } cases[] = {
        {PlayMode::Normal, {O::Played, O::Played, O::Played, O::Played}, 0.6f, 0.6f, 0.3f, 2.2},
        {PlayMode::Wait, {O::Played, O::Ignored, O::Ignored, O::Played}, 0.3f, 0.0f, 0.3f, 2.2},
        {PlayMode::Rewind,
         {O::Played, O::Restarted, O::Restarted, O::Restarted},
         0.3f,
         0.3f,
         0.3f,
         2.2},
        {PlayMode::Loop, {O::Played, O::Ignored, O::Ignored, O::Ignored}, 0.3f, 0.3f, 0.3f, 2.5},
    };
    for (const Case& c : cases) {
        GameSound sound = Sound();
        sound.Mode = c.mode;
        PreviewPlan plan;
        plan.Times = 4;
        plan.IntervalSeconds = 0.4;
        if (c.mode == PlayMode::Loop) plan.LengthSeconds = 2.5;
        GamePreview p({Level(0.3f, 22050)}, sound, plan);
        std::vector<float> out = Render(p);
        std::vector<O> outcomes;
        for (const auto& t : p.Triggers()) outcomes.push_back(t.Outcome);
        EXPECT_EQ(outcomes, c.outcomes) << int(c.mode);
        EXPECT_NEAR(At(out, 0.5), c.at05, 0.02) << int(c.mode);
        EXPECT_NEAR(At(out, 1.1), c.at11, 0.02) << int(c.mode);
        EXPECT_NEAR(At(out, 1.9), c.at19, 0.02) << int(c.mode);
        EXPECT_NEAR(double(out.size()), c.seconds * Rate, 64) << int(c.mode);
    }
    // TR1's unused mode: the game plays nothing, whatever the triggers.
    GameSound unused = Sound();
    unused.Mode = PlayMode::Unused;
    PreviewPlan plan;
    plan.Times = 4;
    GamePreview p({Level(0.3f, 22050)}, unused, plan);
    EXPECT_TRUE(Render(p).empty());
    EXPECT_EQ(Count(p, TriggerOutcome::Inaudible), 4u);
}

// A looped sound sounds without a gap until the length asked for, and ends exactly there;
// without a length it never ends, and rendering it whole is refused.
TEST(GamePreview, LoopRunsToTheRequestedLength) {
    GameSound sound = Sound();
    sound.Mode = PlayMode::Loop;
    PreviewPlan plan;
    plan.LengthSeconds = 2.5;
    GamePreview p({Level(0.4f, 6615)}, sound, plan);  // 0.3 s, looped eight times and more
    std::vector<float> out = Render(p);
    ASSERT_EQ(out.size(), std::size_t(2.5 * Rate));
    auto runs = Runs(out, 0.4f);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LT(runs[0].first, 64u);
    EXPECT_EQ(runs[0].first + runs[0].second, out.size());
    EXPECT_TRUE(p.Finished());

    GamePreview endless({Level(0.4f, 6615)}, sound, PreviewPlan{});
    EXPECT_FALSE(endless.Ends());
    std::vector<float> block(4096);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(endless.Pull(block.data(), block.size()), 4096u);
    EXPECT_NEAR(block[100], 0.4f, 0.02);
    EXPECT_THROW(audio::RenderPreview(endless), audio::EWavError);
}

// Loudness over distance, by the sound's curve: the level at six blocks of ten is the
// curve's share of the full level; beyond the range the trigger is not heard at all.
TEST(GamePreview, DistanceFallsOff) {
    struct Case {
        Falloff curve;
        double distance, factor;
    } cases[] = {
        {Falloff::QuarterSine, 0.5, 1},
        {Falloff::QuarterSine, 6, 1 - std::sqrt(0.5)},
        {Falloff::Quadratic, 6, 0.75},
        {Falloff::QuarterSine, 11, 0},
    };
    for (const Case& c : cases) {
        GameSound sound = Sound();
        sound.Curve = c.curve;
        PreviewPlan plan;
        plan.DistanceBlocks = c.distance;
        GamePreview p({Level(0.8f, 4410)}, sound, plan);
        std::vector<float> out = Render(p);
        if (c.factor == 0) {
            EXPECT_TRUE(out.empty()) << c.distance;
            EXPECT_EQ(Count(p, TriggerOutcome::Inaudible), 1u);
            continue;
        }
        EXPECT_NEAR(At(out, 0.05), 0.8 * c.factor, 0.01) << int(c.curve) << " " << c.distance;
    }
}

// Each trigger draws one of the slot's samples: all of them come up, a sample that cannot
// be decoded sounds as nothing and says so, and the same seed draws the same again.
TEST(GamePreview, TriggersDrawOneSampleEachRepeatably) {
    audio::PreviewSamples samples = {Level(0.2f, 441), nullptr, Level(0.6f, 441)};
    PreviewPlan plan;
    plan.Times = 300;
    plan.IntervalSeconds = 0.05;
    plan.Seed = 99;
    GamePreview p(samples, Sound(), plan);
    std::vector<float> out = Render(p);
    int drawn[3] = {};
    for (const auto& t : p.Triggers()) {
        ASSERT_GE(t.Place, 0);
        ASSERT_LT(t.Place, 3);
        ++drawn[t.Place];
        EXPECT_EQ(t.Outcome, t.Place == 1 ? TriggerOutcome::Undecodable : TriggerOutcome::Played);
        // The sample drawn is the one heard, 10 ms in.
        const float expected = t.Place == 0 ? 0.2f : t.Place == 2 ? 0.6f : 0.0f;
        EXPECT_NEAR(out.at(t.Frame + 441), expected, 0.02) << t.Frame;
    }
    for (int n : drawn) EXPECT_GT(n, 70);

    GamePreview again(samples, Sound(), plan);
    EXPECT_EQ(Render(again), out);
    plan.Seed = 100;
    GamePreview other(samples, Sound(), plan);
    EXPECT_NE(Render(other), out);
}

// Voices add up in floating point and the sum is clipped to full scale: three voices at
// 0.45 give 1, two give 0.9.
TEST(GamePreview, MixIsClippedOnce) {
    PreviewPlan plan;
    plan.Times = 3;
    plan.IntervalSeconds = 0.1;
    GamePreview p({Level(0.45f, 22050)}, Sound(), plan);
    std::vector<float> out = Render(p);
    EXPECT_NEAR(At(out, 0.05), 0.45f, 0.02);
    EXPECT_NEAR(At(out, 0.15), 0.9f, 0.02);
    EXPECT_FLOAT_EQ(At(out, 0.5), 1.0f);
    EXPECT_NEAR(At(out, 1.15), 0.45f, 0.02);
    for (float v : out) ASSERT_LE(std::fabs(v), 1.0f);
}

// Decoding for the preview: each image its own sample, mixed to mono at its own rate; an
// image that is no sound becomes nullptr.
TEST(GamePreview, DecodesImagesToMono) {
    auto stereo = audiotest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 2,
                                    audiotest::Sine(300, 0.5, 1000, 2, 11025));
    const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e'};
    const std::span<const std::uint8_t> images[] = {stereo, junk};
    audio::PreviewSamples s = audio::DecodeForPreview(images);
    ASSERT_EQ(s.size(), 2u);
    ASSERT_TRUE(s[0]);
    EXPECT_EQ(s[0]->Rate, 11025);
    EXPECT_EQ(s[0]->Frames.size(), 1000u);
    EXPECT_FALSE(s[1]);
}

}  // namespace
