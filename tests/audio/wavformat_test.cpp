// WAV formats: what InspectWav reads from images libsndfile wrote, the texts of the
// formats, the level's format, the add/replace decision, and conversion of a 1 kHz tone
// from several formats to each level format (format, plain layout, length, pitch and
// level of the result). Files that are no sound, cut or lying in their headers must be
// refused cleanly.
#include "audio/wavformat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "audio/encode.h"
#include "fixtures/fixtures.h"
#include "tr_sonidos/samplestore.h"

namespace {

using audio::WavCodec;
using audio::WavContainer;
using audio::WavFit;
using audio::WavFormat;
using audiotest::Bytes;
using audiotest::Encode;

WavFormat Wav(WavCodec codec, int rate, int channels) {
    WavFormat f;
    f.Codec = codec;
    f.Rate = rate;
    f.Channels = channels;
    return f;
}

std::uint32_t Le32At(const Bytes& b, std::size_t pos) {
    return std::uint32_t{b[pos]} | std::uint32_t{b[pos + 1]} << 8 |
           std::uint32_t{b[pos + 2]} << 16 | std::uint32_t{b[pos + 3]} << 24;
}

void PutLe32At(Bytes& b, std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[pos + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Where the chunk with the given id starts in a RIFF image (its header), or npos.
std::size_t ChunkAt(const Bytes& b, const char* id) {
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        if (std::memcmp(b.data() + pos, id, 4) == 0) return pos;
        std::uint32_t len = Le32At(b, pos + 4);
        pos += 8 + std::size_t(len) + (len & 1);
    }
    return std::string::npos;
}

// ---- Inspection and the texts of formats ----

struct InspectCase {
    const char* name;
    int sfFormat;
    int rate;
    int channels;
    int frames;
    const char* text;  // DescribeFormat of what InspectWav finds
};

void PrintTo(const InspectCase& c, std::ostream* os) {
    *os << c.name;
}

class Inspect : public ::testing::TestWithParam<InspectCase> {};

TEST_P(Inspect, ReadsFormatAndSoundingFrames) {
    const InspectCase& c = GetParam();
    Bytes image = Encode(c.sfFormat, c.rate, c.channels,
                         audiotest::Sine(440, 0.5, c.frames, c.channels, c.rate));
    audio::WavInfo info = audio::InspectWav(image);
    ASSERT_TRUE(info.Audio) << info.Reason;
    EXPECT_EQ(audio::DescribeFormat(info.Format), c.text);
    EXPECT_EQ(info.Format.Rate, c.rate);
    EXPECT_EQ(info.Format.Channels, c.channels);
    // Block codecs (ADPCM, GSM): the "fact" count, not libsndfile's padded block count;
    // the same count the player decodes.
    EXPECT_EQ(info.Frames, std::uint64_t(c.frames));
    EXPECT_DOUBLE_EQ(info.Duration(), double(c.frames) / c.rate);
    auto decoded = audio::DecodeWav(image.data(), image.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Frames(), info.Frames);
}

constexpr int W = SF_FORMAT_WAV;
INSTANTIATE_TEST_SUITE_P(
    Formats, Inspect,
    ::testing::Values(
        InspectCase{"Pcm16Stereo", W | SF_FORMAT_PCM_16, 44100, 2, 1234,
                    "44100 Hz estéreo 16 bits"},
        InspectCase{"Pcm16Mono", W | SF_FORMAT_PCM_16, 22050, 1, 1234, "22050 Hz mono 16 bits"},
        InspectCase{"Pcm8", W | SF_FORMAT_PCM_U8, 22050, 1, 1234, "22050 Hz mono 8 bits"},
        InspectCase{"Pcm24", W | SF_FORMAT_PCM_24, 96000, 6, 500, "96000 Hz 6 canales 24 bits"},
        InspectCase{"Pcm32", W | SF_FORMAT_PCM_32, 8000, 1, 500, "8000 Hz mono 32 bits"},
        InspectCase{"Float", W | SF_FORMAT_FLOAT, 48000, 1, 1234,
                    "48000 Hz mono 32 bits coma flotante"},
        InspectCase{"MsAdpcm", W | SF_FORMAT_MS_ADPCM, 22050, 1, 1234, "22050 Hz mono MS ADPCM"},
        // libsndfile's IMA writer records the padded length: whole blocks keep it honest.
        InspectCase{"ImaAdpcm", W | SF_FORMAT_IMA_ADPCM, 22050, 1, 2034, "22050 Hz mono IMA ADPCM"},
        InspectCase{"Gsm", W | SF_FORMAT_GSM610, 8000, 1, 1600, "8000 Hz mono GSM 6.10"},
        InspectCase{"Extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 22050, 1, 1234,
                    "WAV extensible 22050 Hz mono 16 bits"},
        InspectCase{"BigEndianRifx", W | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 22050, 1, 1234,
                    "RIFX 22050 Hz mono 16 bits"},
        InspectCase{"Aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, 1234,
                    "AIFF 44100 Hz estéreo 16 bits"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InspectAdpcm, CountsTheFactChunkNotThePaddedBlocks) {
    Bytes image = Encode(W | SF_FORMAT_MS_ADPCM, 22050, 2, audiotest::Tone(1111, 2));
    ASSERT_GT(audiotest::RawFrames(image), 1111);
    EXPECT_EQ(audio::InspectWav(image).Frames, 1111u);
    // A "fact" claiming more than the blocks hold does not lengthen the sound.
    PutLe32At(image, ChunkAt(image, "fact") + 8, 0xFFFFFFFF);
    EXPECT_EQ(audio::InspectWav(image).Frames, std::uint64_t(audiotest::RawFrames(image)));
}

// ---- What is not a WAV audio file ----

struct BadCase {
    const char* what;
    Bytes image;
    const char* reasonStart;  // "" when libsndfile's own wording is all there is to check
};

std::vector<BadCase> BadImages() {
    Bytes pcm = Encode(W | SF_FORMAT_PCM_16, 44100, 2, audiotest::Sine(1000, 0.5, 2000, 2, 44100));
    const std::size_t data = ChunkAt(pcm, "data");
    std::string text = "Esto no es un archivo de sonido.\r\n";
    std::mt19937 rng(16);
    Bytes noise(4000);
    for (auto& b : noise) b = std::uint8_t(rng());
    Bytes hugeData = pcm;  // a data chunk claiming nearly 4 GiB
    PutLe32At(hugeData, data + 4, 0xFFFFFFF0);
    Bytes zeroChannels = pcm;
    zeroChannels[22] = zeroChannels[23] = 0;
    Bytes unknownTag = pcm;
    unknownTag[20] = unknownTag[21] = 0x55;
    return {
        {"a text file", Bytes(text.begin(), text.end()), "Format not recognised"},
        {"an empty file", {}, "archivo vacío"},
        {"a WAV cut in its data", Bytes(pcm.begin(), pcm.begin() + std::ptrdiff_t(pcm.size() / 2)),
         "archivo cortado: faltan "},
        {"a WAV cut after its header", Bytes(pcm.begin(), pcm.begin() + std::ptrdiff_t(data + 8)),
         "archivo cortado: faltan 8000 de los 8000 bytes"},
        {"a WAV cut inside its header", Bytes(pcm.begin(), pcm.begin() + 30), ""},
        {"random bytes", noise, ""},
        {"a data chunk claiming 4 GiB", hugeData, "archivo cortado"},
        {"a header with no channels", zeroChannels, ""},
        {"an unknown format tag", unknownTag, ""},
    };
}

TEST(NotAudio, IsRefusedWithItsReasonEverywhere) {
    const WavFormat levels[] = {audio::DefaultLevelFormat(4), audio::DefaultLevelFormat(1),
                                Wav(WavCodec::MsAdpcm, 22050, 1)};
    for (const BadCase& c : BadImages()) {
        SCOPED_TRACE(c.what);
        audio::WavInfo info = audio::InspectWav(c.image);
        EXPECT_FALSE(info.Audio);
        EXPECT_FALSE(info.Reason.empty());
        EXPECT_EQ(info.Reason.rfind(c.reasonStart, 0), 0u) << info.Reason;
        EXPECT_NE(info.Reason.back(), '.') << "the reason stands in parentheses";
        for (const WavFormat& level : levels) {
            audio::WavDecision d = audio::DecideWav(c.image, level);
            EXPECT_EQ(d.Fit, WavFit::NotAudio);
            EXPECT_EQ(d.File.Reason, info.Reason);
            try {
                audio::ConvertWav(c.image, level);
                ADD_FAILURE() << "converted";
            } catch (const audio::EWavError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "no es un archivo WAV que se pueda reproducir (" + info.Reason + ")");
            }
        }
    }
}

// Cut at every length and damaged at random, an image is either refused or converted
// to exactly the target; nothing else happens (the sanitizer build watches for the rest).
TEST(DamagedImages, AreRefusedOrConvertedNeverMisread) {
    const WavFormat target = audio::DefaultLevelFormat(4);
    std::vector<Bytes> sources = {
        Encode(W | SF_FORMAT_MS_ADPCM, 22050, 2, audiotest::Tone(700, 2)),
        Encode(W | SF_FORMAT_PCM_16, 11025, 1, audiotest::Tone(300, 1, 11025)),
        Encode(W | SF_FORMAT_IMA_ADPCM, 22050, 1, audiotest::Tone(600, 1)),
    };
    std::mt19937 rng(1616);
    int converted = 0, refused = 0;
    auto attempt = [&](const Bytes& image) {
        audio::WavInfo info = audio::InspectWav(image);
        EXPECT_TRUE(info.Audio || !info.Reason.empty());
        try {
            Bytes out = audio::ConvertWav(image, target);
            audio::WavInfo got = audio::InspectWav(out);
            ASSERT_TRUE(got.Audio);
            ASSERT_EQ(got.Format, target);
            ++converted;
        } catch (const audio::EWavError&) {
            EXPECT_FALSE(info.Audio && info.Format.Rate == 22050 && info.Format.Channels <= 2 &&
                         info.Frames < 1000000)
                << "a plain sound was refused";
            ++refused;
        }
    };
    for (const Bytes& source : sources) {
        for (std::size_t n = 0; n <= source.size(); ++n)
            attempt(Bytes(source.begin(), source.begin() + std::ptrdiff_t(n)));
        // Damage the header (where the claims are) more often than the sound.
        for (int i = 0; i < 300; ++i) {
            Bytes image = source;
            int hits = 1 + int(rng() % 4);
            for (int h = 0; h < hits; ++h) {
                std::size_t at = rng() % 2 ? rng() % 64 : rng() % image.size();
                image[at] = std::uint8_t(rng());
            }
            attempt(image);
        }
    }
    EXPECT_GT(converted, 0);
    EXPECT_GT(refused, 0);
}

// Header claims that would ask for absurd work: a rate the resampler cannot reach, more
// channels than the sound has bytes for, more channels than libsndfile reads.
TEST(DamagedImages, LyingHeadersAreReadAsTheySayOrRefused) {
    Bytes pcm = Encode(W | SF_FORMAT_PCM_16, 22050, 1, audiotest::Tone(400, 1));
    // 1 Hz: 22050 Hz would need 22050 frames for each, past the resampler's ratio of 256.
    Bytes oneHertz = pcm;
    PutLe32At(oneHertz, 24, 1);
    PutLe32At(oneHertz, 28, 2);  // byte rate to match
    audio::WavInfo slow = audio::InspectWav(oneHertz);
    ASSERT_TRUE(slow.Audio) << slow.Reason;
    EXPECT_EQ(slow.Format.Rate, 1);
    EXPECT_DOUBLE_EQ(slow.Duration(), 400.0);
    EXPECT_THROW(audio::ConvertWav(oneHertz, audio::DefaultLevelFormat(4)), audio::EWavError);

    // 1000 channels: the 800 bytes of sound hold no whole frame.
    Bytes manyChannels = pcm;
    manyChannels[22] = 1000 & 0xFF, manyChannels[23] = 1000 >> 8;
    PutLe32At(manyChannels, 28, 22050 * 2000);
    manyChannels[32] = 2000 & 0xFF, manyChannels[33] = 2000 >> 8;
    audio::WavInfo wide = audio::InspectWav(manyChannels);
    ASSERT_TRUE(wide.Audio) << wide.Reason;
    EXPECT_EQ(wide.Format.Channels, 1000);
    EXPECT_EQ(wide.Frames, 0u);
    EXPECT_EQ(
        audio::InspectWav(audio::ConvertWav(manyChannels, audio::DefaultLevelFormat(4))).Frames,
        0u);
    // 65535 channels: more than libsndfile reads.
    manyChannels[22] = manyChannels[23] = 0xFF;
    EXPECT_FALSE(audio::InspectWav(manyChannels).Audio);
}

// ---- Containers handed to libsndfile ----

// Only the containers sounds are kept in reach libsndfile; every other container it reads
// is refused as junk is, by inspection, decision, decoding and conversion alike.
TEST(Containers, OnlyThoseOfSoundFilesAreRead) {
    struct Case {
        const char* name;
        int format;
        bool read;
    };
    const Case cases[] = {
        {"WAV", W | SF_FORMAT_PCM_16, true},
        {"WAV extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, true},
        {"RIFX", W | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, true},
        {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, true},
        {"Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, true},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
        {"AIFF-C", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, true},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
        {"MIDI sample dump", SF_FORMAT_SDS | SF_FORMAT_PCM_16, false},
        {"Sun AU", SF_FORMAT_AU | SF_FORMAT_PCM_16, false},
        {"Creative VOC", SF_FORMAT_VOC | SF_FORMAT_PCM_16, false},
        {"Apple CAF", SF_FORMAT_CAF | SF_FORMAT_PCM_16, false},
        {"IRCAM", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16, false},
        {"Amiga IFF", SF_FORMAT_SVX | SF_FORMAT_PCM_16, false},
        {"NIST Sphere", SF_FORMAT_NIST | SF_FORMAT_PCM_16, false},
        {"Ensoniq PARIS", SF_FORMAT_PAF | SF_FORMAT_PCM_16, false},
        {"Matlab 5", SF_FORMAT_MAT5 | SF_FORMAT_PCM_16, false},
        {"Sound Designer 2 data", SF_FORMAT_SD2 | SF_FORMAT_PCM_16, false},
    };
    const std::string junkReason = audio::InspectWav(Bytes{'h', 'o', 'l', 'a'}).Reason;
    ASSERT_EQ(junkReason, "Format not recognised");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image;
        try {
            // Whole blocks of every block codec among them.
            image = Encode(c.format, 22050, 1, audiotest::Tone(3072, 1));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "libsndfile did not write it: " << e.what();
            continue;
        }
        const audio::WavInfo info = audio::InspectWav(image);
        EXPECT_EQ(info.Audio, c.read) << info.Reason;
        EXPECT_EQ(bool(audio::DecodeWav(image.data(), image.size())), c.read);
        if (c.read) {
            EXPECT_EQ(info.Frames, 3072u);
            EXPECT_EQ(
                audio::InspectWav(audio::ConvertWav(image, audio::DefaultLevelFormat(4))).Frames,
                3072u);
            continue;
        }
        EXPECT_EQ(info.Reason, junkReason);
        EXPECT_EQ(audio::DecideWav(image, audio::DefaultLevelFormat(4)).Fit, WavFit::NotAudio);
        EXPECT_THROW(audio::ConvertWav(image, audio::DefaultLevelFormat(1)), audio::EWavError);
    }
}

// ---- Limits of conversion ----

// FLAC keeps its frame count in its first block (STREAMINFO), where a few bytes can claim
// hours: sets it.
void SetFlacFrames(Bytes& flac, std::uint64_t frames) {
    ASSERT_EQ(std::memcmp(flac.data(), "fLaC", 4), 0);
    flac[21] = std::uint8_t((flac[21] & 0xF0) | ((frames >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) flac[22 + std::size_t(i)] = std::uint8_t(frames >> (24 - 8 * i));
}

// A sound whose conversion would pass a limit is refused from its header, at once and
// with its duration and the limit; one just within is converted.
TEST(ConvertLimits, AreCheckedBeforeAnythingIsDecoded) {
    const WavFormat tr1 = audio::DefaultLevelFormat(1), tr4 = audio::DefaultLevelFormat(4);
    const WavFormat slow8 = Wav(WavCodec::Pcm8, 1000, 1);  // no resampling from 1000 Hz
    Bytes flac =
        Encode(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 8, audiotest::Tone(4800, 8, 48000));
    SetFlacFrames(flac, 48000ull * 200);  // 200 s of eight channels: 76.8 million values
    struct Case {
        const char* what;
        Bytes image;
        WavFormat target;
        const char* refusal;  // nullptr: converted
    };
    const Case cases[] = {
        {"ten minutes exactly", fx::Wav(600000, 1000, 1), slow8, nullptr},
        {"a thousandth of a second more", fx::Wav(600001, 1000, 1), slow8,
         "el sonido dura 600,001 s, más que el límite de 10 minutos"},
        {"50 minutes at 100 Hz", fx::Wav(300000, 100, 2), tr1,
         "el sonido dura 3000,000 s, más que el límite de 10 minutos"},
        {"400 s: 16.8 MiB at 22050 Hz 16 bits", fx::Wav(400000, 1000, 3), tr4,
         "el sonido dura 400,000 s y convertido ocuparía 16,8 MiB, más que el límite de 16,0 "
         "MiB"},
        {"a FLAC claiming 76.8 million values", flac, tr4,
         "el sonido dura 200,000 s en 8 canales a 48000 Hz, más valores que decodificar "
         "(76800000) que el límite de 67108864"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        if (c.refusal == nullptr) {
            EXPECT_EQ(audio::InspectWav(audio::ConvertWav(c.image, c.target)).Frames,
                      audio::InspectWav(c.image).Frames);
            continue;
        }
        try {
            audio::ConvertWav(c.image, c.target);
            ADD_FAILURE() << "converted";
        } catch (const audio::EWavError& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    }
}

// A header that claims fewer frames than the file holds: the decoder stops where the
// header says, so that what was inspected (and limited) is what is decoded.
TEST(ConvertLimits, DecodingStopsWhereTheHeaderSays) {
    Bytes flac = Encode(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, audiotest::Tone(6000, 1));
    SetFlacFrames(flac, 1000);
    EXPECT_EQ(audio::InspectWav(flac).Frames, 1000u);
    auto sound = audio::DecodeWav(flac.data(), flac.size());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Frames(), 1000u);
    EXPECT_EQ(audio::InspectWav(audio::ConvertWav(flac, audio::DefaultLevelFormat(4))).Frames,
              1000u);
}

// Small files found to make huge sounds or long stalls: each is inspected, decided on and
// refused for conversion to every level format within a second, and nothing reaches
// standard output while it is read.
TEST(ConvertLimits, FoundFilesAreHandledAtOnceAndSilently) {
    struct Case {
        const char* file;
        bool audio;
    };
    const Case cases[] = {{"sds-193-bytes.wav", false},
                          {"wav-100hz-3000s.wav", true},
                          {"flac-933-bytes-87hz.wav", true}};
    const WavFormat targets[] = {audio::DefaultLevelFormat(1), audio::DefaultLevelFormat(4),
                                 Wav(WavCodec::MsAdpcm, 22050, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes image = fx::ReadFile(std::string(QUENVAR_FINDINGS) + "/" + c.file);
        const auto start = std::chrono::steady_clock::now();
        ::testing::internal::CaptureStdout();
        const audio::WavInfo info = audio::InspectWav(image);
        for (const WavFormat& target : targets) {
            EXPECT_NE(audio::DecideWav(image, target).Fit, WavFit::Fits);
            EXPECT_THROW(audio::ConvertWav(image, target), audio::EWavError);
        }
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(info.Audio, c.audio) << info.Reason;
        if (info.Audio) {
            EXPECT_GT(info.Duration(), audio::MaxConvertSeconds);
        }
    }
}

// RF64 files whose ds64 sizes, and a Wave64 file whose chunk size, make libsndfile seek past
// the largest signed 64-bit position: the seek is refused without working that position
// out (the sanitizers stop on the overflow), and each file is inspected, decided on,
// converted to every level format and decoded as a file of its header's format, or
// refused as no sound throughout.
TEST(ConvertLimits, SeeksPastTheLargestPositionAreRefused) {
    struct Case {
        const char* file;
        bool audio;
        WavFormat format;  // when audio
    };
    WavFormat rf64 = Wav(WavCodec::Pcm16, 22050, 1);
    rf64.Container = WavContainer::Other;
    rf64.ContainerName = "RF64";
    WavFormat w64 = Wav(WavCodec::Other, 12608, 1);
    w64.Container = WavContainer::Other;
    w64.ContainerName = "W64";
    w64.CodecName = "GSM 6.10";
    const Case cases[] = {{"rf64-ds64-overflow-a.wav", false, {}},
                          {"rf64-ds64-overflow-b.wav", true, rf64},
                          {"w64-gsm-overflow.wav", true, w64}};
    const WavFormat targets[] = {audio::DefaultLevelFormat(1), audio::DefaultLevelFormat(4),
                                 Wav(WavCodec::MsAdpcm, 22050, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes image = fx::ReadFile(std::string(QUENVAR_FINDINGS) + "/" + c.file);
        const audio::WavInfo info = audio::InspectWav(image);
        ASSERT_EQ(info.Audio, c.audio) << info.Reason;
        for (const WavFormat& target : targets) {
            const audio::WavDecision d = audio::DecideWav(image, target);
            EXPECT_EQ(d.Fit == WavFit::NotAudio, !c.audio);
            if (!c.audio) {
                EXPECT_THROW(audio::ConvertWav(image, target), audio::EWavError);
                continue;
            }
            EXPECT_EQ(info.Format, c.format) << audio::DescribeFormat(info.Format);
            const audio::WavInfo converted = audio::InspectWav(audio::ConvertWav(image, target));
            EXPECT_TRUE(converted.Audio) << converted.Reason;
            EXPECT_EQ(converted.Format, target);
        }
        const auto sound = audio::DecodeWav(image.data(), image.size());
        EXPECT_EQ(sound.has_value(), c.audio);
        if (sound) {
            EXPECT_LE(sound->Frames(), info.Frames);
        }
    }
}

// ---- The level's format ----

// A level's format comes from the samples its store holds, whatever the layout; a store
// that cannot be read (a TR2 level without its MAIN.SFX) gives the layout's default.
TEST(LevelFormat, OfALevelsSamples) {
    const auto tone = audiotest::Sine(1000, 0.5, 2205, 1, 22050);
    const Bytes adpcm = Encode(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 1, tone);
    const Bytes pcm16 = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, tone);
    TR2_Nivel tr4;
    tr4.FormatKind = 4;
    for (const Bytes* b : {&pcm16, &adpcm, &adpcm}) {
        TR4_Sample s;
        s.UncompressedSize = s.CompressedSize = std::uint32_t(b->size());
        s.Data = Block(b->data(), b->size());
        tr4.Samples.push_back(std::move(s));
    }
    tr4.NumSamples = 3;
    EXPECT_EQ(audio::InspectSamples(*SamplesOf(tr4)).size(), 3u);
    EXPECT_EQ(audio::LevelSampleFormat(*SamplesOf(tr4), 4), Wav(WavCodec::MsAdpcm, 22050, 1));

    // It stops looking once a format has more than half of the samples; before that, and on
    // ties, every sample counts as LevelFormat counts it.
    const Bytes junk = {'n', 'o', 'p', 'e'};
    const WavFormat P = Wav(WavCodec::Pcm16, 22050, 1), A = Wav(WavCodec::MsAdpcm, 22050, 1);
    const std::pair<std::vector<const Bytes*>, WavFormat> orders[] = {
        {{&pcm16, &adpcm}, P},                                 // a tie: the first
        {{&pcm16, &adpcm, &adpcm, &pcm16}, P},                 // half is no majority
        {{&adpcm, &adpcm, &pcm16, &pcm16, &pcm16}, P},         // the majority comes last
        {{&junk, &adpcm, &adpcm, &pcm16, &pcm16, &pcm16}, P},  // most, not more than half
        {{&junk, &junk, &junk, &adpcm}, A},                    // sounds among no sounds
        {{&adpcm, &adpcm, &pcm16, &junk, &junk}, A},
    };
    for (const auto& [order, expected] : orders) {
        TR2_Nivel l;
        l.FormatKind = 4;
        for (const Bytes* b : order) {
            TR4_Sample s;
            s.UncompressedSize = s.CompressedSize = std::uint32_t(b->size());
            s.Data = Block(b->data(), b->size());
            l.Samples.push_back(std::move(s));
        }
        l.NumSamples = std::uint32_t(order.size());
        EXPECT_EQ(audio::LevelSampleFormat(*SamplesOf(l), 4), expected) << order.size();
        EXPECT_EQ(
            audio::LevelFormat(audio::InspectSamples(*SamplesOf(l)), audio::DefaultLevelFormat(4)),
            expected);
    }

    TR2_Nivel tr1;
    tr1.FormatKind = 1;
    EXPECT_EQ(audio::LevelSampleFormat(*SamplesOf(tr1), 1), Wav(WavCodec::Pcm8, 22050, 1));
    TR2_Nivel tr2;
    tr2.FormatKind = 2;
    tr2.NumSampleIndices = 1;
    tr2.SampleIndices = Block(4);
    EXPECT_TRUE(audio::InspectSamples(*SamplesOf(tr2)).empty());
    EXPECT_EQ(audio::LevelSampleFormat(*SamplesOf(tr2), 2), Wav(WavCodec::Pcm16, 22050, 1));
}

TEST(LevelFormat, MostSharedFirstOnTiesDefaultWhenNone) {
    const WavFormat a = Wav(WavCodec::Pcm16, 22050, 1);
    const WavFormat b = Wav(WavCodec::MsAdpcm, 22050, 1);
    const WavFormat c = Wav(WavCodec::Pcm16, 44100, 2);
    auto info = [](const WavFormat& f) {
        audio::WavInfo i;
        i.Audio = true;
        i.Format = f;
        return i;
    };
    audio::WavInfo junk;  // not audio; its format field is ignored
    junk.Format = c;
    const WavFormat tr4 = audio::DefaultLevelFormat(4);
    const WavFormat tr1 = audio::DefaultLevelFormat(1);
    EXPECT_EQ(tr4, Wav(WavCodec::Pcm16, 22050, 1));
    EXPECT_EQ(tr1, Wav(WavCodec::Pcm8, 22050, 1));

    struct Case {
        const char* what;
        std::vector<audio::WavInfo> samples;
        WavFormat fallback;
        WavFormat expected;
    };
    const Case cases[] = {
        {"no samples, TR4", {}, tr4, tr4},
        {"no samples, TR1", {}, tr1, tr1},
        {"only samples that are no sound", {junk, junk}, tr1, tr1},
        {"one sample", {info(c)}, tr4, c},
        {"a majority", {info(a), info(b), info(b)}, tr4, b},
        {"a tie goes to the first sample's", {info(b), info(a), info(a), info(b)}, tr4, b},
        {"a tie the first sample is not in", {info(a), info(c), info(b), info(b), info(c)}, tr4, c},
        {"junk does not count", {junk, junk, info(b), info(a), info(a)}, tr4, a},
    };
    for (const Case& k : cases)
        EXPECT_EQ(audio::LevelFormat(std::span<const audio::WavInfo>(k.samples), k.fallback),
                  k.expected)
            << k.what;

    // From images, as a level holds them.
    Bytes text = {'h', 'o', 'l', 'a'};
    Bytes pcm = Encode(W | SF_FORMAT_PCM_16, 22050, 1, audiotest::Tone(100, 1));
    Bytes adpcm = Encode(W | SF_FORMAT_MS_ADPCM, 22050, 1, audiotest::Tone(100, 1));
    std::vector<std::span<const std::uint8_t>> images = {pcm, text, adpcm, text, adpcm};
    EXPECT_EQ(audio::LevelFormat(images, tr4), b);
}

// ---- Decision and conversion ----

struct Input {
    const char* name;
    int sfFormat;
    WavFormat format;  // what the file is
};

struct Level {
    const char* name;
    WavFormat format;
    int sfFormat;  // what libsndfile must read from the converted image
};

void PrintTo(const Input& i, std::ostream* os) {
    *os << i.name;
}
void PrintTo(const Level& l, std::ostream* os) {
    *os << l.name;
}

// Interleaved floats of an image as libsndfile reads them, cut to the "fact" count where
// the image has one (the ADPCM writer pads its last block).
struct Read {
    SF_INFO info{};
    std::vector<float> values;
};

Read ReadImage(const Bytes& image) {
    audiotest::Sink sink{image, 0};
    SF_VIRTUAL_IO io{audiotest::SinkLength, audiotest::SinkSeek, audiotest::SinkRead,
                     audiotest::SinkWrite, audiotest::SinkTell};
    Read r;
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &r.info, &sink);
    if (f == nullptr) throw std::runtime_error(sf_strerror(nullptr));
    std::vector<float> buf(4096 * std::size_t(r.info.channels));
    while (sf_count_t got = sf_readf_float(f, buf.data(), 4096))
        r.values.insert(r.values.end(), buf.begin(),
                        buf.begin() + std::ptrdiff_t(got * r.info.channels));
    sf_close(f);
    if (std::size_t fact = ChunkAt(image, "fact"); fact != std::string::npos)
        r.values.resize(
            std::min<std::size_t>(r.values.size(), Le32At(image, fact + 8) * r.info.channels));
    return r;
}

// Upward crossings of channel 0 per second, with a band around zero so that noise near
// zero cannot count twice.
double Frequency(const std::vector<float>& v, int channels, int rate) {
    int ups = 0;
    bool high = v[0] > 0;
    for (std::size_t i = 0; i < v.size(); i += std::size_t(channels)) {
        if (!high && v[i] > 0.1f) high = true, ++ups;
        if (high && v[i] < -0.1f) high = false;
    }
    return ups / (double(v.size() / std::size_t(channels)) / rate);
}

double RmsDb(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += double(x) * x;
    return 10 * std::log10(sum / double(v.size()));
}

class Convert : public ::testing::TestWithParam<std::tuple<Input, Level>> {};

TEST_P(Convert, KeepsLengthPitchAndLevelInTheLevelsFormat) {
    const auto& [in, level] = GetParam();
    constexpr double Hz = 1000, Amplitude = 0.5, Seconds = 0.6;
    const int frames = int(in.format.Rate * Seconds);
    Bytes image =
        Encode(in.sfFormat, in.format.Rate, in.format.Channels,
               audiotest::Sine(Hz, Amplitude, frames, in.format.Channels, in.format.Rate));

    audio::WavDecision d = audio::DecideWav(image, level.format);
    ASSERT_TRUE(d.File.Audio) << d.File.Reason;
    EXPECT_EQ(d.File.Format, in.format);
    EXPECT_EQ(d.Level, level.format);
    EXPECT_EQ(d.Fit, in.format == level.format ? WavFit::Fits : WavFit::Differs);

    Bytes out = audio::ConvertWav(image, level.format);

    // A plain image: RIFF with its true size, then fmt, fact where the codec needs one, data.
    ASSERT_GE(out.size(), 44u);
    EXPECT_EQ(std::memcmp(out.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(out.data() + 8, "WAVE", 4), 0);
    EXPECT_EQ(Le32At(out, 4), out.size() - 8);
    std::vector<std::string> ids;
    for (std::size_t pos = 12; pos + 8 <= out.size();) {
        ids.emplace_back(reinterpret_cast<const char*>(out.data() + pos), 4);
        std::uint32_t len = Le32At(out, pos + 4);
        pos += 8 + std::size_t(len) + (len & 1);
        ASSERT_LE(pos, out.size());
    }
    const bool pcm = level.format.Codec != WavCodec::MsAdpcm;
    const std::vector<std::string> expected =
        pcm ? std::vector<std::string>{"fmt ", "data"}
            : std::vector<std::string>{"fmt ", "fact", "data"};
    EXPECT_EQ(ids, expected);

    // What the conversion gives is what the level takes: it is stored as it is.
    EXPECT_EQ(audio::DecideWav(out, level.format).Fit, WavFit::Fits);

    Read r = ReadImage(out);
    EXPECT_EQ(r.info.format, level.sfFormat);
    EXPECT_EQ(r.info.samplerate, level.format.Rate);
    ASSERT_EQ(r.info.channels, level.format.Channels);
    const std::size_t outFrames = r.values.size() / std::size_t(r.info.channels);
    EXPECT_EQ(audio::InspectWav(out).Frames, outFrames);
    EXPECT_NEAR(double(outFrames) / level.format.Rate, Seconds, Seconds * 0.01);
    EXPECT_NEAR(Frequency(r.values, r.info.channels, r.info.samplerate), Hz, Hz * 0.01);
    EXPECT_NEAR(RmsDb(r.values), 20 * std::log10(Amplitude / std::sqrt(2.0)), 1.0);
    // Every channel carries the tone.
    for (int c = 1; c < r.info.channels; ++c)
        EXPECT_FLOAT_EQ(r.values[1000 * std::size_t(r.info.channels) + std::size_t(c)],
                        r.values[1000 * std::size_t(r.info.channels)]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Convert,
    ::testing::Combine(
        ::testing::Values(
            Input{"Pcm16Stereo44k", W | SF_FORMAT_PCM_16, Wav(WavCodec::Pcm16, 44100, 2)},
            Input{"FloatMono48k", W | SF_FORMAT_FLOAT, Wav(WavCodec::Float, 48000, 1)},
            Input{"Pcm8Mono11k", W | SF_FORMAT_PCM_U8, Wav(WavCodec::Pcm8, 11025, 1)},
            Input{"MsAdpcmMono22k", W | SF_FORMAT_MS_ADPCM, Wav(WavCodec::MsAdpcm, 22050, 1)},
            Input{"Pcm16Mono22k", W | SF_FORMAT_PCM_16, Wav(WavCodec::Pcm16, 22050, 1)},
            Input{"Pcm8Mono22k", W | SF_FORMAT_PCM_U8, Wav(WavCodec::Pcm8, 22050, 1)}),
        ::testing::Values(
            Level{"Tr4Pcm16", audio::DefaultLevelFormat(4), W | SF_FORMAT_PCM_16},
            Level{"Tr4MsAdpcm", Wav(WavCodec::MsAdpcm, 22050, 1), W | SF_FORMAT_MS_ADPCM},
            Level{"Tr1Pcm8", audio::DefaultLevelFormat(1), W | SF_FORMAT_PCM_U8},
            Level{"Stereo44k", Wav(WavCodec::Pcm16, 44100, 2), W | SF_FORMAT_PCM_16})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_to_" + std::get<1>(info.param).name;
    });

TEST(ConvertTargets, OnlyWhatLibsndfileWritesAsWav) {
    Bytes image = Encode(W | SF_FORMAT_PCM_16, 22050, 1, audiotest::Tone(500, 1));
    WavFormat aiff = Wav(WavCodec::Pcm16, 22050, 1);
    aiff.Container = WavContainer::Other;
    aiff.ContainerName = "AIFF";
    WavFormat gsm = Wav(WavCodec::Other, 8000, 1);
    gsm.CodecName = "GSM 6.10";
    const WavFormat refused[] = {aiff, gsm, Wav(WavCodec::ImaAdpcm, 22050, 3),
                                 Wav(WavCodec::Pcm16, 0, 1), Wav(WavCodec::Pcm16, 22050, 0)};
    for (const WavFormat& target : refused) {
        EXPECT_FALSE(audio::CanConvertTo(target)) << audio::DescribeFormat(target);
        EXPECT_THROW(audio::ConvertWav(image, target), audio::EWavError);
    }
    WavFormat extensible = Wav(WavCodec::Float, 32000, 1);
    extensible.Container = WavContainer::WavExtensible;
    const WavFormat accepted[] = {extensible, Wav(WavCodec::ImaAdpcm, 22050, 2),
                                  Wav(WavCodec::Pcm24, 8000, 1), Wav(WavCodec::Pcm32, 22050, 1)};
    for (const WavFormat& target : accepted) {
        SCOPED_TRACE(audio::DescribeFormat(target));
        EXPECT_TRUE(audio::CanConvertTo(target));
        audio::WavInfo got = audio::InspectWav(audio::ConvertWav(image, target));
        EXPECT_EQ(got.Format, target);
        EXPECT_NEAR(got.Duration(), 500.0 / 22050, 1.0 / target.Rate);
    }
    // An empty sound converts to an empty sound.
    Bytes empty = Encode(W | SF_FORMAT_PCM_16, 44100, 2, {});
    audio::WavInfo none = audio::InspectWav(audio::ConvertWav(empty, audio::DefaultLevelFormat(1)));
    EXPECT_TRUE(none.Audio);
    EXPECT_EQ(none.Frames, 0u);
}

}  // namespace
