// A slot played as the game plays it: each trigger draws one of the slot's samples at
// random, skips by chance, varies pitch and volume when the record asks for it, falls off
// with distance and honours the playing mode (wait, rewind, loop), all as the record's
// GameSound (soundmeaning.h) says. Triggers come N times at an interval; a seed makes
// every draw repeatable. The sound is made block by block
// while it plays (GamePreview is a sound source a player pulls from), or rendered whole
// for a WAV file.
//
// Samples are decoded with libsndfile, mixed to mono and resampled for pitch with
// libsamplerate; voices are mixed in floating point and clipped once, on the way out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "tr_sonidos/soundmeaning.h"

namespace audio {

// The rate the preview is made and played at, and the rate of the WAV it renders.
inline constexpr int PreviewRate = 44100;

// The triggers a preview plays and where the listener stands.
struct PreviewPlan {
    int Times = 1;                        // triggers, the first at the start
    double IntervalSeconds = 0;           // between two triggers
    double DistanceBlocks = 0;            // from the sound to the listener
    std::uint32_t Seed = 0;               // every random draw follows from it
    std::optional<double> LengthSeconds;  // the preview ends here; nothing: when the
                                          // last voice ends (a loop: never)
};

// What one trigger did.
enum class TriggerOutcome {
    Played,       // started a voice
    Restarted,    // rewind: stopped the voice that sounded and started again
    Ignored,      // wait or loop: the voice that sounds goes on, nothing started
    Skipped,      // the chance draw said no
    Inaudible,    // beyond the range, no loudness left, or a mode the game never plays
    Undecodable,  // the sample drawn is no sound that can be decoded
};

struct PreviewTrigger {
    std::uint64_t Frame = 0;  // when, in frames of the preview
    TriggerOutcome Outcome = TriggerOutcome::Skipped;
    int Place = -1;    // the sample drawn, from 0 within the slot's samples; -1 none
    double Speed = 0;  // the speed it plays at (pitch and random pitch)
    double Gain = 0;   // its amplitude (volume, random drop and distance)
};

// A slot's sample decoded for the preview: mono frames at its own rate; nullptr for an
// image that cannot be decoded.
struct PreviewSample {
    int Rate = 0;
    std::vector<float> Frames;
};
using PreviewSamples = std::vector<std::shared_ptr<const PreviewSample>>;

// Decodes the images (DecodeWav) and mixes each to mono, in order.
PreviewSamples DecodeForPreview(std::span<const std::span<const std::uint8_t>> images);

// Not final: quenvar-cli, which does not link this unit, deletes a preview the audio module
// made through the virtual destructor.
class GamePreview : public ISoundSource {
  public:
    // At most this many voices sound at once, as in the game; a trigger beyond them takes
    // the place of the quietest voice when it is louder.
    static constexpr std::size_t MaxVoices = 32;

    // What a trigger does while the slot still sounds from an earlier one follows the
    // sound's Mode: Normal starts another voice beside it, Wait ignores the trigger, Rewind
    // stops the voice and starts again, Loop keeps the one voice going (it loops from its
    // first trigger on); Unused, which the game never plays, sounds nothing.
    GamePreview(PreviewSamples samples, const GameSound& sound, const PreviewPlan& plan,
                int rate = PreviewRate);
    ~GamePreview() override;
    GamePreview(const GamePreview&) = delete;
    GamePreview& operator=(const GamePreview&) = delete;

    int Rate() const override { return rate_; }
    int Channels() const override { return 1; }
    std::size_t Pull(float* out, std::size_t frames) override;

    // Whether the preview ends by itself: false for a loop without a length.
    bool Ends() const { return end_.has_value() || sound_.Mode != PlayMode::Loop; }
    bool Finished() const { return finished_; }
    // The triggers so far, in order; read it on the thread that pulls, or after.
    const std::vector<PreviewTrigger>& Triggers() const { return triggers_; }
    // The place of the sample the newest sounding voice plays (-1: none); read from any
    // thread while another pulls.
    int PlayingPlace() const { return playing_.load(); }

  private:
    struct Voice;
    void Trigger();
    double Draw();
    // Adds the voices' next frames into mix; returns how far into it any voice sounded.
    std::size_t RenderVoices(float* mix, std::size_t frames);
    std::uint64_t TriggerFrame(int k) const;
    void StartVoice(int place, double speed, double gain);

    PreviewSamples samples_;
    GameSound sound_;
    PreviewPlan plan_;
    int rate_;
    std::mt19937 rng_;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<PreviewTrigger> triggers_;
    std::vector<float> mix_, scratch_;
    std::uint64_t now_ = 0;  // frames made so far
    int next_ = 0;           // the next trigger
    std::optional<std::uint64_t> end_;
    bool finished_ = false;
    std::atomic<int> playing_{-1};
};

// A preview of the sample images (decoded with DecodeForPreview), at PreviewRate.
std::unique_ptr<GamePreview> MakeGamePreview(std::span<const std::span<const std::uint8_t>> images,
                                             const GameSound& sound, const PreviewPlan& plan);

// Pulls a preview that ends to its end: its mono frames. Refuses (EWavError) a preview
// that does not end and one longer than MaxDecodedValues frames.
std::vector<float> RenderPreview(GamePreview& preview);
// The same as a plain WAV image: 16-bit PCM, mono, at the preview's rate.
std::vector<std::uint8_t> RenderPreviewWav(GamePreview& preview);

}  // namespace audio
