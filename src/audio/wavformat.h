// WAV images seen from the inside: which format a sound file image holds, the format that
// the samples of a level share, whether a file fits a level as it is, and conversion of a
// file to a level's format. Samples still move byte for byte when they fit; this unit only
// looks at them and, when asked, makes a new image.
//
// Built as its own library (libsndfile and libsamplerate), apart from the core, so that
// programs and commands that neither look inside samples nor play them load no audio
// library. All images are taken from memory and every result is made in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/exceptions.h"

class SampleStore;

namespace audio {

// A file the conversion cannot read or a format it cannot write; the message is Spanish
// and says which.
class EWavError : public Exception {
  public:
    using Exception::Exception;
};

// The box around the sound. Wav is the plain RIFF/WAVE file the games read; the
// extensible variant and every other container libsndfile reads are told apart, since a
// game does not read them the same way.
enum class WavContainer { Wav, WavExtensible, Other };

// How the sound is coded. Pcm8 is the 8-bit PCM of its container (unsigned in WAV files).
enum class WavCodec { Pcm8, Pcm16, Pcm24, Pcm32, Float, MsAdpcm, ImaAdpcm, Other };

struct WavFormat {
    WavContainer Container = WavContainer::Wav;
    WavCodec Codec = WavCodec::Pcm16;
    int Rate = 22050;  // frames per second
    int Channels = 1;
    // libsndfile's short names of an Other container ("AIFF", "FLAC", "RIFX") and an Other
    // codec ("GSM 6.10"); empty otherwise.
    std::string ContainerName;
    std::string CodecName;

    bool operator==(const WavFormat&) const = default;
};

// What InspectWav found in an image.
struct WavInfo {
    bool Audio = false;  // libsndfile reads it as a sound and its data is whole
    std::string Reason;  // why not, when !Audio
    WavFormat Format;    // when Audio
    // Frames that sound. For codecs that work in blocks (MS and IMA ADPCM, GSM 6.10,
    // G.721, G.723) the count of the "fact" chunk when it is smaller than libsndfile's,
    // which counts the padding of the last block.
    std::uint64_t Frames = 0;

    double Duration() const {
        return Audio && Format.Rate > 0 ? double(Frames) / Format.Rate : 0.0;
    }
};

// Reads the format of a sound file image with libsndfile. Only the containers sounds are
// kept in reach libsndfile: the WAV family (RIFF and RIFX WAVE, RF64, BW64, Wave64), AIFF
// and AIFF-C, FLAC and Ogg, told by their first bytes; any other image gives Audio =
// false with libsndfile's reason for a format it does not know ("Format not recognised"),
// as junk does. An image libsndfile cannot open gives Audio = false and libsndfile's
// reason; so does a WAV whose data chunk claims more bytes than the image holds (a cut
// file: byte for byte in a level, a game would read past its end into the next sample).
WavInfo InspectWav(std::span<const std::uint8_t> image);

// The format in the program's words: "44100 Hz estéreo 16 bits", "22050 Hz mono 8 bits",
// "48000 Hz mono 32 bits coma flotante", "22050 Hz mono MS ADPCM", "22050 Hz mono IMA
// ADPCM"; more than two channels read "6 canales". A container other than plain WAV comes
// first: "WAV extensible 22050 Hz mono 16 bits", "AIFF 44100 Hz estéreo 16 bits".
std::string DescribeFormat(const WavFormat& format);

// The format a level of the given layout (FormatKind 1 to 5) takes when it has no samples:
// 22050 Hz mono PCM in plain WAV, 8 bits for TR1 and 16 bits for the others.
WavFormat DefaultLevelFormat(int formatKind);

// The format most of the samples share; among formats shared by as many samples, the one
// that comes first in the list. Samples that are not audio do not count; without any that
// is, the fallback.
WavFormat LevelFormat(std::span<const WavInfo> samples, const WavFormat& fallback);
WavFormat LevelFormat(std::span<const std::span<const std::uint8_t>> samples,
                      const WavFormat& fallback);

// Every sample of a level's store inspected, in sample order; nothing when the store
// cannot be read.
std::vector<WavInfo> InspectSamples(const SampleStore& store);
// The format of a level's samples: LevelFormat of what its store holds, with its layout's
// default (DefaultLevelFormat) when none of them is audio.
WavFormat LevelSampleFormat(const SampleStore& store, int formatKind);

// What to do with a file that is to be added to a level or to replace one of its samples.
enum class WavFit {
    NotAudio,  // not a WAV audio file: File.Reason says why
    Fits,      // the level's format: store it byte for byte
    Differs,   // audio in another format: convert it, or store it as it is if the user says so
};

struct WavDecision {
    WavFit Fit = WavFit::NotAudio;
    WavInfo File;     // the file's inspection (format, duration, or the reason)
    WavFormat Level;  // the level's format it was held against
};

WavDecision DecideWav(std::span<const std::uint8_t> file, const WavFormat& level);

// Whether ConvertWav can write the format: a plain or extensible WAV of PCM 8 to 32 bits
// or float, or a plain WAV of MS or IMA ADPCM in one or two channels, at a positive rate
// (what libsndfile writes). A level whose samples share another format cannot take
// converted files.
bool CanConvertTo(const WavFormat& target);

// The image converted to the target format, as a complete plain WAV image: "RIFF", the
// "fmt " chunk, a "fact" chunk with the true frame count for the codecs that need one
// (float and ADPCM), and "data". The sound is decoded with libsndfile, mixed to mono by
// averaging its channels when the target is mono or has another channel count (and
// copied to every target channel), resampled with libsamplerate's best sinc converter,
// and encoded with libsndfile, which rounds each value to the nearest step of the target
// (no dither: the same file always gives the same bytes). Values beyond full scale are
// clipped. The result lasts as long as the input, to the nearest target frame.
// Raises EWavError for an image InspectWav does not call audio, a target CanConvertTo
// refuses, a rate ratio beyond libsamplerate's range (1/256 to 256), and, from the
// header's counts before anything is decoded, a sound beyond the limits below; the
// message then gives the sound's duration and the limit it passes.
std::vector<std::uint8_t> ConvertWav(std::span<const std::uint8_t> image, const WavFormat& target);

// Game sounds last seconds. A conversion is refused when the sound lasts longer than this
// (10 minutes), when the converted image would take more than MaxConvertedBytes (16 MiB;
// at 22050 Hz mono 16 bits that is six minutes and a third), or when the sound holds more
// values to decode than MaxDecodedValues. A few bytes of header can claim hours of sound;
// these limits keep such a file from costing minutes and gigabytes.
inline constexpr double MaxConvertSeconds = 600;
inline constexpr std::size_t MaxConvertedBytes = std::size_t{16} << 20;

// A decoded sound: interleaved float frames in [-1, 1].
struct DecodedSound {
    int Rate = 0;
    int Channels = 0;
    std::vector<float> Samples;  // Frames() x Channels values
    std::size_t Frames() const {
        return Channels > 0 ? Samples.size() / static_cast<std::size_t>(Channels) : 0;
    }
};

// Game sounds last seconds; a sound that decodes to more values than this is refused
// rather than allocated (64 Mi values, 256 MiB of floats).
inline constexpr std::size_t MaxDecodedValues = std::size_t{1} << 26;

// Decodes a sound file image of a container InspectWav reads (PCM, MS and IMA ADPCM,
// float, ...) to floats, NaN made 0 and values clipped to [-1, 1], no further than the
// frames its header announces. Images of block codecs such as ADPCM end at their "fact"
// count, as InspectWav counts them: the decoder pads the last block with frames that would
// sound as a click. Returns nothing for data it cannot decode or beyond MaxDecodedValues.
std::optional<DecodedSound> DecodeWav(const std::uint8_t* data, std::size_t size);

// The channels of a decoded sound made into the given count: kept when the counts agree,
// otherwise averaged to one channel and copied to each channel asked for.
std::vector<float> MixChannels(const DecodedSound& sound, int channels);

// Interleaved frames in [-1, 1] (values beyond are clipped) as a plain WAV image of the
// target format, which CanConvertTo must accept; raises EWavError otherwise.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& frames, const WavFormat& target);

// The sample count stored in the "fact" chunk of a RIFF/WAVE image, if it has one.
std::optional<std::uint32_t> FactSampleCount(const std::uint8_t* data, std::size_t size);

}  // namespace audio
