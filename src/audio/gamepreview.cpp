/*
 * Turns a slot's sample images into a game-like preview that a player pulls from in blocks. Pull
 * walks the output frame by frame: it fires each trigger whose frame has come, and then renders
 * the voices up to the next trigger frame. Trigger draws from the seeded generator and applies the
 * chance, volume, distance, pitch and mode rules, and it logs every outcome. Each voice owns a
 * libsamplerate callback state that reads the shared mono sample through Feed. RenderPreview pulls
 * to the end for a WAV file.
 */
#include "audio/gamepreview.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/wavformat.h"
#include "platform/translate.h"

namespace audio {
namespace {

// The resampler: band-limited, and fast enough to mix many voices far quicker than real
// time.
constexpr int Converter = SRC_SINC_FASTEST;
// Input frames handed to the resampler at a time.
constexpr std::size_t FeedFrames = 1024;
// The playback rates a sound card's mixer takes; libsamplerate's ratios lie within 1/256
// to 256 of the output rate.
constexpr double LowestPlaybackRate = 100;
constexpr double HighestPlaybackRate = 100000;

}  // namespace

// Voices are held by unique_ptr, so the pointer given to libsamplerate as callback data stays
// valid when voices_ grows or erases.
struct GamePreview::Voice {
    std::shared_ptr<const PreviewSample> Sample;
    int Place = 0;
    bool Loop = false;
    // For example, a 22050 Hz sample at speed 1 into 44100 Hz output gives 2.
    double Ratio = 1;  // output frames per input frame
    float Gain = 1;
    std::size_t Pos = 0;  // the next input frame to hand to the resampler
    SRC_STATE* Src = nullptr;

    ~Voice() {
        if (Src != nullptr) src_delete(Src);
    }

    // libsamplerate asks for input: the sample from Pos on, from its start again when it
    // loops; nothing at its end.
    static long Feed(void* self, float** data) {
        auto* v = static_cast<Voice*>(self);
        const std::vector<float>& frames = v->Sample->Frames;
        if (frames.empty()) return 0;
        if (v->Pos >= frames.size()) {
            if (!v->Loop) return 0;
            v->Pos = 0;
        }
        const std::size_t n = std::min(FeedFrames, frames.size() - v->Pos);
        // The callback interface takes a non-const pointer; it only reads through it.
        *data = const_cast<float*>(frames.data() + v->Pos);
        v->Pos += n;
        return static_cast<long>(n);
    }
};

PreviewSamples DecodeForPreview(std::span<const std::span<const std::uint8_t>> images) {
    PreviewSamples samples;
    samples.reserve(images.size());
    for (auto image : images) {
        auto sound = DecodeWav(image.data(), image.size());
        // A null entry keeps later places aligned with the images.
        if (!sound) {
            samples.push_back(nullptr);
            continue;
        }
        auto sample = std::make_shared<PreviewSample>();
        sample->Rate = sound->Rate;
        sample->Frames = MixChannels(*sound, 1);
        samples.push_back(std::move(sample));
    }
    return samples;
}

GamePreview::GamePreview(PreviewSamples samples, const GameSound& sound, const PreviewPlan& plan,
                         int rate)
    : samples_(std::move(samples)), sound_(sound), plan_(plan), rate_(rate), rng_(plan.Seed) {
    // For example, 2.5 s at 44100 Hz gives 110250 frames; a negative length gives 0.
    if (plan_.LengthSeconds)
        end_ =
            static_cast<std::uint64_t>(std::llround(std::max(0.0, *plan_.LengthSeconds) * rate_));
}

GamePreview::~GamePreview() = default;

double GamePreview::Draw() {
    // 15 bits, as the game's own draws.
    return double(rng_() >> 17) / 32768.0;
}

std::uint64_t GamePreview::TriggerFrame(int k) const {
    // For example, trigger 3 at an interval of 0.5 s and 44100 Hz falls on frame 66150; a negative
    // interval puts every trigger at frame 0.
    return static_cast<std::uint64_t>(
        std::llround(double(k) * std::max(0.0, plan_.IntervalSeconds) * rate_));
}

void GamePreview::Trigger() {
    PreviewTrigger t;
    t.Frame = TriggerFrame(next_);
    auto done = [&](TriggerOutcome outcome) {
        t.Outcome = outcome;
        triggers_.push_back(t);
    };
    // Draws are taken in a fixed order: chance, volume, pitch, then place, each only when its
    // option applies. Moving one shifts every later draw for the same seed.
    if (!sound_.Always && Draw() >= sound_.Chance) return done(TriggerOutcome::Skipped);
    if (sound_.Mode == PlayMode::Unused) return done(TriggerOutcome::Inaudible);
    double gain = sound_.Gain;
    if (sound_.RandomVolume) gain -= Draw() * sound_.VolumeDrop;
    // The gain is capped at 1 after distance.
    gain = std::min(GainAtDistance(sound_, gain, plan_.DistanceBlocks), 1.0);
    if (gain <= 0 || samples_.empty()) return done(TriggerOutcome::Inaudible);
    // The game adds the random step to the speed the pitch gives.
    double speed = sound_.Speed;
    if (sound_.RandomPitch) speed += (2 * Draw() - 1) * sound_.PitchSpread;
    const int count = static_cast<int>(samples_.size());
    // Draw stays below 1, so with 3 samples a draw of 0.7 picks place 2.
    t.Place = count == 1 ? 0 : std::min(count - 1, static_cast<int>(count * Draw()));
    t.Speed = speed;
    t.Gain = gain;
    if (!samples_[static_cast<std::size_t>(t.Place)]) return done(TriggerOutcome::Undecodable);

    TriggerOutcome outcome = TriggerOutcome::Played;
    if (!voices_.empty()) {
        switch (sound_.Mode) {
            case PlayMode::Normal:
            case PlayMode::Unused:
                break;
            case PlayMode::Wait:
                return done(TriggerOutcome::Ignored);
            case PlayMode::Rewind:
                voices_.clear();
                outcome = TriggerOutcome::Restarted;
                break;
            case PlayMode::Loop: {
                // The loop goes on; a louder trigger takes it over, as in the game.
                Voice& v = *voices_.front();
                // Here the ratio is clamped only to the playback range, not to the 1/256 to 256
                // bounds that StartVoice adds.
                if (gain > v.Gain) {
                    v.Gain = static_cast<float>(gain);
                    v.Ratio = rate_ / std::clamp(v.Sample->Rate * speed, LowestPlaybackRate,
                                                 HighestPlaybackRate);
                }
                return done(TriggerOutcome::Ignored);
            }
        }
    }
    if (voices_.size() >= MaxVoices) {
        auto quietest =
            std::min_element(voices_.begin(), voices_.end(),
                             [](const auto& a, const auto& b) { return a->Gain < b->Gain; });
        // A trigger as loud as the quietest voice replaces it; only a quieter one is dropped.
        if (gain < (*quietest)->Gain) return done(TriggerOutcome::Inaudible);
        voices_.erase(quietest);
    }
    StartVoice(t.Place, speed, gain);
    done(outcome);
}

void GamePreview::StartVoice(int place, double speed, double gain) {
    auto v = std::make_unique<Voice>();
    v->Sample = samples_[static_cast<std::size_t>(place)];
    v->Place = place;
    v->Loop = sound_.Mode == PlayMode::Loop;
    v->Gain = static_cast<float>(gain);
    // The upper bound of 256 times the output rate keeps the ratio at or above 1/256. For example,
    // a 22050 Hz sample at speed 1.5 plays at 33075 Hz, so the ratio is 44100/33075, about 1.33.
    const double playback = std::clamp(v->Sample->Rate * speed, LowestPlaybackRate,
                                       std::min(HighestPlaybackRate, 256.0 * rate_));
    v->Ratio = std::clamp(rate_ / playback, 1.0 / 256, 256.0);
    int error = 0;
    v->Src = src_callback_new(&Voice::Feed, Converter, 1, &error, v.get());
    // When this throws, the unique_ptr frees the voice and voices_ is unchanged.
    if (v->Src == nullptr)
        throw EWavError(Format(Tr("audio", "no se pudo preparar el cambio de frecuencia: %1"),
                               src_strerror(error)));
    voices_.push_back(std::move(v));
}

std::size_t GamePreview::RenderVoices(float* mix, std::size_t frames) {
    if (frames == 0) return 0;
    // scratch_ only grows, so it is reused across calls.
    if (scratch_.size() < frames) scratch_.resize(frames);
    std::size_t sounded = 0;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = **it;
        const long got =
            src_callback_read(v.Src, v.Ratio, static_cast<long>(frames), scratch_.data());
        const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
        for (std::size_t i = 0; i < n; ++i) mix[i] += v.Gain * scratch_[i];
        sounded = std::max(sounded, n);
        // Fewer frames than asked: the sound has ended (or the resampler failed).
        it = n < frames ? voices_.erase(it) : it + 1;
    }
    return sounded;
}

// Once finished, every call returns 0.
std::size_t GamePreview::Pull(float* out, std::size_t frames) {
    if (finished_) return 0;
    std::size_t want = frames;
    // now_ never passes end_, so the subtraction stays non-negative.
    if (end_) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *end_ - now_));
    mix_.assign(want, 0.0f);
    std::size_t done = 0;
    while (done < want) {
        // Every trigger due at or before the current frame fires before any sound is rendered, so
        // a voice starts on its exact frame.
        while (next_ < plan_.Times && TriggerFrame(next_) <= now_ + done) {
            Trigger();
            ++next_;
        }
        std::size_t until = want;
        // The next trigger lies after now_ + done, so until is always past done.
        if (next_ < plan_.Times)
            until = static_cast<std::size_t>(
                std::min<std::uint64_t>(until, TriggerFrame(next_) - now_));
        const std::size_t sounded = RenderVoices(mix_.data() + done, until - done);
        // Without a length, the unsounded tail is cut off and the short return marks the end. With
        // a length, the zero-filled mix carries silence up to end_.
        if (!end_ && next_ >= plan_.Times && voices_.empty()) {
            // Nothing more will sound: the preview ends where the last voice did.
            done += sounded;
            finished_ = true;
            break;
        }
        done = until;
    }
    // The one place where the mix is clipped.
    for (std::size_t i = 0; i < done; ++i) out[i] = std::clamp(mix_[i], -1.0f, 1.0f);
    now_ += done;
    if (end_ && now_ >= *end_) finished_ = true;
    // Stored atomically for PlayingPlace on other threads.
    playing_ = voices_.empty() || finished_ ? -1 : voices_.back()->Place;
    return done;
}

std::vector<float> RenderPreview(GamePreview& preview) {
    if (!preview.Ends())
        throw EWavError(
            Tr("audio", "un sonido en bucle no termina: hace falta una duración para grabarlo"));
    std::vector<float> all;
    constexpr std::size_t Block = 4096;
    std::vector<float> block(Block);
    // Stops on 0, or on a block shorter than asked, which Pull returns only at the end.
    while (std::size_t n = preview.Pull(block.data(), Block)) {
        // The limit is checked before appending, so the vector never exceeds it.
        if (all.size() + n > MaxDecodedValues)
            throw EWavError(Tr("audio", "la vista previa es demasiado larga para grabarla"));
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < Block) break;
    }
    return all;
}

std::unique_ptr<GamePreview> MakeGamePreview(std::span<const std::span<const std::uint8_t>> images,
                                             const GameSound& sound, const PreviewPlan& plan) {
    // The preview uses the default PreviewRate.
    return std::make_unique<GamePreview>(DecodeForPreview(images), sound, plan);
}

std::vector<std::uint8_t> RenderPreviewWav(GamePreview& preview) {
    WavFormat format;
    format.Codec = WavCodec::Pcm16;
    format.Rate = preview.Rate();
    format.Channels = preview.Channels();
    return EncodeWav(RenderPreview(preview), format);
}

}  // namespace audio
