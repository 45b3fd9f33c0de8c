#include "audio/wavformat.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/translate.h"
#include "tr_sonidos/samplestore.h"

namespace audio {
namespace {

// libsndfile reads an image through these callbacks, straight from the caller's bytes.
struct MemoryImage {
    const std::uint8_t* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t ImageLength(void* user) {
    return static_cast<MemoryImage*>(user)->size;
}

// Where a seek by offset from whence lands, from pos in an image of size bytes; -1 for a
// place before the start or beyond what a signed 64-bit position holds. The offsets come
// from a file's chunk sizes, so they can be anything.
sf_count_t SeekTarget(sf_count_t pos, sf_count_t size, sf_count_t offset, int whence) {
    const sf_count_t base = whence == SEEK_CUR ? pos : whence == SEEK_END ? size : 0;
    sf_count_t to = 0;
    if (__builtin_add_overflow(base, offset, &to) || to < 0) return -1;
    return to;
}

sf_count_t ImageSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryImage*>(user);
    const sf_count_t to = SeekTarget(m->pos, m->size, offset, whence);
    if (to >= 0) m->pos = to;
    return to;
}

sf_count_t ImageRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryImage*>(user);
    sf_count_t n = std::clamp<sf_count_t>(m->size - m->pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, m->data + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t ImageWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t ImageTell(void* user) {
    return static_cast<MemoryImage*>(user)->pos;
}

// The containers people keep sounds in, told by their first bytes: the WAV family (RIFF
// and RIFX WAVE, RF64 and BW64, Sony Wave64), AIFF and AIFF-C, FLAC and Ogg. Only these
// are handed to libsndfile. It reads some thirty more, and some of those make a huge
// sound of a few bytes (a MIDI sample dump of 193 bytes decodes to 1.6 million frames)
// or print on standard output while they read; such files are refused as any other file
// that is no sound.
bool SoundContainer(std::span<const std::uint8_t> image) {
    auto at = [&](std::size_t pos, std::string_view tag) {
        return image.size() >= pos + tag.size() &&
               std::memcmp(image.data() + pos, tag.data(), tag.size()) == 0;
    };
    static constexpr std::uint8_t kWave64Riff[16] = {
        'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    const bool wave64 =
        image.size() >= 28 && std::memcmp(image.data(), kWave64Riff, 16) == 0 && at(24, "wave");
    return ((at(0, "RIFF") || at(0, "RIFX") || at(0, "RF64") || at(0, "BW64")) && at(8, "WAVE")) ||
           (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) || at(0, "fLaC") || at(0, "OggS") ||
           wave64;
}

// Why a file that is no sound is refused: libsndfile's own words for a format it does not
// know, so that a container left out reads like any other junk.
std::string NotRecognised() {
    std::string reason = sf_error_number(SF_ERR_UNRECOGNISED_FORMAT);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
    return reason;
}

// libsndfile writes an image into this growing block; it seeks back to finish the header.
struct MemorySink {
    std::vector<std::uint8_t> bytes;
    sf_count_t pos = 0;
};

sf_count_t SinkLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemorySink*>(user)->bytes.size());
}

sf_count_t SinkSeek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<MemorySink*>(user);
    const sf_count_t to = SeekTarget(s->pos, SinkLength(user), offset, whence);
    if (to >= 0) s->pos = to;
    return to;
}

sf_count_t SinkRead(void* ptr, sf_count_t count, void* user) {
    auto* s = static_cast<MemorySink*>(user);
    sf_count_t n =
        std::clamp<sf_count_t>(SinkLength(user) - s->pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, s->bytes.data() + s->pos, static_cast<std::size_t>(n));
    s->pos += n;
    return n;
}

sf_count_t SinkWrite(const void* ptr, sf_count_t count, void* user) {
    auto* s = static_cast<MemorySink*>(user);
    if (count <= 0 || count > std::numeric_limits<sf_count_t>::max() - s->pos) return 0;
    auto end = static_cast<std::size_t>(s->pos + count);
    if (end > s->bytes.size()) s->bytes.resize(end);
    std::memcpy(s->bytes.data() + s->pos, ptr, static_cast<std::size_t>(count));
    s->pos += count;
    return count;
}

sf_count_t SinkTell(void* user) {
    return static_cast<MemorySink*>(user)->pos;
}

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

// libsndfile's last open error, without the full stop its messages end with, so that it
// reads well in parentheses.
std::string OpenFailure() {
    std::string reason = sf_strerror(nullptr);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
    return reason;
}

// The name libsndfile gives a major format or a subtype, up to its explanation in
// parentheses: "AIFF (Apple/SGI)" gives "AIFF".
std::string FormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return Format(Tr("audio", "formato %1"), format);
    std::string name = info.name;
    return name.substr(0, name.find(" ("));
}

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One chunk of a RIFF/WAVE image: where its contents start and the length its header
// claims, which may run past the end of the image.
struct Chunk {
    std::size_t Start;
    std::uint32_t Length;
};

// The first chunk with the given id, walking the chunks of a RIFF/WAVE image; nothing when
// the image is no RIFF/WAVE or a chunk before it claims more bytes than the image holds.
std::optional<Chunk> FindChunk(const std::uint8_t* data, std::size_t size, const char* id) {
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint64_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = data + pos;
        std::uint32_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, id, 4) == 0) return Chunk{std::size_t(pos + 8), length};
        pos += 8 + std::uint64_t{length} + (length & 1);  // chunks are padded to an even length
    }
    return std::nullopt;
}

// Codecs that code the sound in blocks of frames.
bool IsBlockCodec(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_MS_ADPCM:
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_GSM610:
        case SF_FORMAT_G721_32:
        case SF_FORMAT_G723_24:
        case SF_FORMAT_G723_40:
            return true;
        default:
            return false;
    }
}

// The frames of an image that sound: libsndfile's count, except that the decoders of
// block codecs return whole blocks and the last one is padded past the real end, which
// the "fact" chunk records. PCM and float keep every frame: their "fact", when there is
// one, is often left stale by editors.
std::uint64_t SoundingFrames(std::uint64_t decoded, int format, const std::uint8_t* data,
                             std::size_t size) {
    if (IsBlockCodec(format))
        if (auto fact = FactSampleCount(data, size)) return std::min<std::uint64_t>(decoded, *fact);
    return decoded;
}

WavCodec CodecOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return WavCodec::Pcm8;
        case SF_FORMAT_PCM_16:
            return WavCodec::Pcm16;
        case SF_FORMAT_PCM_24:
            return WavCodec::Pcm24;
        case SF_FORMAT_PCM_32:
            return WavCodec::Pcm32;
        case SF_FORMAT_FLOAT:
            return WavCodec::Float;
        case SF_FORMAT_MS_ADPCM:
            return WavCodec::MsAdpcm;
        case SF_FORMAT_IMA_ADPCM:
            return WavCodec::ImaAdpcm;
        default:
            return WavCodec::Other;
    }
}

WavFormat FormatOf(const SF_INFO& info) {
    WavFormat f;
    f.Rate = info.samplerate;
    f.Channels = info.channels;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const bool bigEndian = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG;
    if (major == SF_FORMAT_WAV && !bigEndian) {
        f.Container = WavContainer::Wav;
    } else if (major == SF_FORMAT_WAVEX && !bigEndian) {
        f.Container = WavContainer::WavExtensible;
    } else {
        f.Container = WavContainer::Other;
        f.ContainerName = major == SF_FORMAT_WAV ? "RIFX" : FormatName(major);
    }
    f.Codec = CodecOf(info.format);
    if (f.Codec == WavCodec::Other) f.CodecName = FormatName(info.format & SF_FORMAT_SUBMASK);
    return f;
}

// libsndfile's subtype for writing a codec into a WAV file, or 0 when there is none.
int SndfileSubtype(WavCodec codec) {
    switch (codec) {
        case WavCodec::Pcm8:
            return SF_FORMAT_PCM_U8;  // WAV's 8-bit PCM is unsigned
        case WavCodec::Pcm16:
            return SF_FORMAT_PCM_16;
        case WavCodec::Pcm24:
            return SF_FORMAT_PCM_24;
        case WavCodec::Pcm32:
            return SF_FORMAT_PCM_32;
        case WavCodec::Float:
            return SF_FORMAT_FLOAT;
        case WavCodec::MsAdpcm:
            return SF_FORMAT_MS_ADPCM;
        case WavCodec::ImaAdpcm:
            return SF_FORMAT_IMA_ADPCM;
        case WavCodec::Other:
            break;
    }
    return 0;
}

// libsndfile's format code for writing the target, or 0 when libsndfile cannot write it.
int SndfileFormat(const WavFormat& f) {
    const int major = f.Container == WavContainer::Wav             ? SF_FORMAT_WAV
                      : f.Container == WavContainer::WavExtensible ? SF_FORMAT_WAVEX
                                                                   : 0;
    const int sub = SndfileSubtype(f.Codec);
    if (major == 0 || sub == 0 || f.Rate <= 0 || f.Channels <= 0) return 0;
    SF_INFO info{};
    info.samplerate = f.Rate;
    info.channels = f.Channels;
    info.format = major | sub;
    return sf_format_check(&info) ? info.format : 0;
}

bool NeedsFact(WavCodec codec) {
    return codec == WavCodec::Float || codec == WavCodec::MsAdpcm || codec == WavCodec::ImaAdpcm;
}

}  // namespace

std::vector<float> MixChannels(const DecodedSound& sound, int targetChannels) {
    const auto from = static_cast<std::size_t>(sound.Channels);
    const auto to = static_cast<std::size_t>(targetChannels);
    if (from == to) return sound.Samples;
    const std::size_t frames = sound.Frames();
    std::vector<float> mono(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t c = 0; c < from; ++c) sum += sound.Samples[f * from + c];
        mono[f] = static_cast<float>(sum / double(from));
    }
    if (to == 1) return mono;
    std::vector<float> out(frames * to);
    for (std::size_t f = 0; f < frames; ++f)
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(f * to), to, mono[f]);
    return out;
}

namespace {

// Resamples interleaved frames by the ratio with libsamplerate; the result holds exactly
// outFrames frames (the converter may stop a frame short of the nominal length; the gap
// is silence).
std::vector<float> Resample(const std::vector<float>& in, int channels, double ratio,
                            std::size_t outFrames) {
    const auto ch = static_cast<std::size_t>(channels);
    std::vector<float> out(outFrames * ch, 0.0f);
    if (in.empty() || outFrames == 0) return out;
    SRC_DATA job{};
    job.data_in = in.data();
    job.input_frames = static_cast<long>(in.size() / ch);
    job.data_out = out.data();
    job.output_frames = static_cast<long>(outFrames);
    job.src_ratio = ratio;
    job.end_of_input = 1;
    if (int err = src_simple(&job, SRC_SINC_BEST_QUALITY, channels))
        throw EWavError(
            Format(Tr("audio", "no se pudo cambiar la frecuencia: %1"), src_strerror(err)));
    return out;
}

// Encodes the frames with libsndfile and lays the result out as a plain WAV image:
// "fmt " as libsndfile wrote it, "fact" with the true frame count where the codec needs
// it, and "data"; libsndfile's other chunks (such as "PEAK" for float) are left out.
std::vector<std::uint8_t> Encode(const std::vector<float>& frames, const WavFormat& target,
                                 int sfFormat) {
    MemorySink sink;
    SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
    SF_INFO info{};
    info.samplerate = target.Rate;
    info.channels = target.Channels;
    info.format = sfFormat;
    SoundFile file(sf_open_virtual(&io, SFM_WRITE, &info, &sink), sf_close);
    if (!file)
        throw EWavError(Format(Tr("audio", "no se pudo codificar el sonido (%1)"), OpenFailure()));
    sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto count = static_cast<sf_count_t>(frames.size() / std::size_t(target.Channels));
    if (sf_writef_float(file.get(), frames.data(), count) != count)
        throw EWavError(
            Format(Tr("audio", "no se pudo codificar el sonido (%1)"), sf_strerror(file.get())));
    file.reset();  // finishes the header

    const std::uint8_t* written = sink.bytes.data();
    const std::size_t size = sink.bytes.size();
    auto fmt = FindChunk(written, size, "fmt ");
    auto data = FindChunk(written, size, "data");
    if (!fmt || !data || fmt->Start + fmt->Length > size || data->Start + data->Length > size)
        throw EWavError(Tr("audio", "no se pudo codificar el sonido"));

    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    auto putChunk = [&out](const char* id, const std::uint8_t* body, std::uint32_t length) {
        out.insert(out.end(), id, id + 4);
        PutLe32(out, length);
        out.insert(out.end(), body, body + length);
        if (length & 1) out.push_back(0);
    };
    putChunk("fmt ", written + fmt->Start, fmt->Length);
    if (NeedsFact(target.Codec)) {
        std::uint8_t fact[4];
        for (int i = 0; i < 4; ++i)
            fact[i] = static_cast<std::uint8_t>(std::uint32_t(count) >> (8 * i));
        putChunk("fact", fact, 4);
    }
    putChunk("data", written + data->Start, data->Length);
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + std::size_t(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
    return out;
}

// Bytes one value takes in the codec; ADPCM's four bits and the header of each block.
double BytesPerValue(WavCodec codec) {
    switch (codec) {
        case WavCodec::Pcm8:
            return 1;
        case WavCodec::Pcm16:
            return 2;
        case WavCodec::Pcm24:
            return 3;
        case WavCodec::MsAdpcm:
        case WavCodec::ImaAdpcm:
            return 0.53;
        default:
            return 4;
    }
}

// Seconds as the program shows them: three places.
std::string SecondsText(double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f s", seconds);
    return WithDecimalMark(buf);
}

std::string MiBText(double bytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f MiB", bytes / double(1 << 20));
    return WithDecimalMark(buf);
}

// Why converting the inspected sound to the target would pass the limits, or empty. Only
// the header's counts are used, so nothing has been decoded when this refuses.
std::string OverLimits(const WavInfo& info, const WavFormat& target) {
    const double seconds = info.Duration();
    if (seconds > MaxConvertSeconds)
        return Format(Tr("audio", "el sonido dura %1, más que el límite de %2 minutos"),
                      SecondsText(seconds), int(MaxConvertSeconds / 60));
    const double outFrames = std::round(seconds * target.Rate);
    const double bytes =
        outFrames * target.Channels * BytesPerValue(target.Codec) + 1024;  // and the header
    if (bytes > double(MaxConvertedBytes))
        return Format(Tr("audio",
                         "el sonido dura %1 y convertido ocuparía %2, más que el límite "
                         "de %3"),
                      SecondsText(seconds), MiBText(bytes), MiBText(double(MaxConvertedBytes)));
    const double values = double(info.Frames) * info.Format.Channels;
    if (values > double(MaxDecodedValues))
        return Format(Tr("audio",
                         "el sonido dura %1 en %2 canales a %3 Hz, más valores que "
                         "decodificar (%4) que el límite de %5"),
                      SecondsText(seconds), info.Format.Channels, info.Format.Rate,
                      std::uint64_t(values), MaxDecodedValues);
    return {};
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& frames, const WavFormat& target) {
    const int sfFormat = SndfileFormat(target);
    if (sfFormat == 0)
        throw EWavError(
            Format(Tr("audio", "no se puede codificar como %1"), DescribeFormat(target)));
    return Encode(frames, target, sfFormat);
}

std::optional<std::uint32_t> FactSampleCount(const std::uint8_t* data, std::size_t size) {
    auto fact = FindChunk(data, size, "fact");
    if (!fact || fact->Length < 4 || fact->Start + 4 > size) return std::nullopt;
    return Le32(data + fact->Start);
}

WavInfo InspectWav(std::span<const std::uint8_t> image) {
    WavInfo result;
    if (image.empty()) {
        result.Reason = Tr("audio", "archivo vacío");
        return result;
    }
    if (!SoundContainer(image)) {
        result.Reason = NotRecognised();
        return result;
    }
    MemoryImage source{image.data(), static_cast<sf_count_t>(image.size()), 0};
    SF_VIRTUAL_IO io{ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
    SF_INFO info{};
    SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &source), sf_close);
    if (!file) {
        result.Reason = OpenFailure();
        return result;
    }
    if (info.samplerate <= 0 || info.channels <= 0) {
        result.Reason = Tr("audio", "cabecera sin frecuencia o sin canales");
        return result;
    }
    // libsndfile reads a cut WAV as far as it goes; stored so, it would lose its end and
    // send a game reading the data chunk's length into whatever follows the sample.
    if (auto data = FindChunk(image.data(), image.size(), "data")) {
        std::size_t present = image.size() - std::min(image.size(), data->Start);
        if (data->Length > present) {
            result.Reason =
                Format(Tr("audio", "archivo cortado: faltan %1 de los %2 bytes de sonido"),
                       data->Length - present, data->Length);
            return result;
        }
    }
    result.Audio = true;
    result.Format = FormatOf(info);
    std::uint64_t frames = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    result.Frames = SoundingFrames(frames, info.format, image.data(), image.size());
    return result;
}

std::string DescribeFormat(const WavFormat& f) {
    std::string text;
    if (f.Container == WavContainer::WavExtensible) text = Tr("audio", "WAV extensible") + " ";
    if (f.Container == WavContainer::Other) text = f.ContainerName + " ";
    text += std::to_string(f.Rate) + " Hz ";
    text += f.Channels == 1   ? Tr("audio", "mono")
            : f.Channels == 2 ? Tr("audio", "estéreo")
                              : Format(Tr("audio", "%1 canales"), f.Channels);
    switch (f.Codec) {
        case WavCodec::Pcm8:
            return text + " " + Tr("audio", "8 bits");
        case WavCodec::Pcm16:
            return text + " " + Tr("audio", "16 bits");
        case WavCodec::Pcm24:
            return text + " " + Tr("audio", "24 bits");
        case WavCodec::Pcm32:
            return text + " " + Tr("audio", "32 bits");
        case WavCodec::Float:
            return text + " " + Tr("audio", "32 bits coma flotante");
        case WavCodec::MsAdpcm:
            return text + " MS ADPCM";
        case WavCodec::ImaAdpcm:
            return text + " IMA ADPCM";
        case WavCodec::Other:
            break;
    }
    return text + " " + f.CodecName;
}

WavFormat DefaultLevelFormat(int formatKind) {
    WavFormat f;
    f.Codec = formatKind == 1 ? WavCodec::Pcm8 : WavCodec::Pcm16;
    return f;
}

WavFormat LevelFormat(std::span<const WavInfo> samples, const WavFormat& fallback) {
    // Formats in the order they first appear, with how many samples share each.
    std::vector<std::pair<WavFormat, std::size_t>> tally;
    for (const WavInfo& s : samples) {
        if (!s.Audio) continue;
        auto it = std::find_if(tally.begin(), tally.end(),
                               [&](const auto& t) { return t.first == s.Format; });
        if (it == tally.end())
            tally.emplace_back(s.Format, 1);
        else
            ++it->second;
    }
    if (tally.empty()) return fallback;
    // max_element keeps the first of equal counts: the format that came first.
    return std::max_element(tally.begin(), tally.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

WavFormat LevelFormat(std::span<const std::span<const std::uint8_t>> samples,
                      const WavFormat& fallback) {
    std::vector<WavInfo> infos;
    infos.reserve(samples.size());
    for (auto s : samples) infos.push_back(InspectWav(s));
    return LevelFormat(std::span<const WavInfo>(infos), fallback);
}

std::vector<WavInfo> InspectSamples(const SampleStore& store) {
    std::vector<WavInfo> infos;
    if (!store.Readable()) return infos;
    infos.reserve(store.Count());
    for (std::size_t i = 0; i < store.Count(); ++i) infos.push_back(InspectWav(store.Read(i)));
    return infos;
}

WavFormat LevelSampleFormat(const SampleStore& store, int formatKind) {
    // A format that more than half of the samples share is the level's whatever the rest
    // are, so the rest are not looked at: a level's samples mostly share one format, and a
    // TR2/TR3 level's lie in a MAIN.SFX that is read only where it is looked at.
    std::vector<WavInfo> infos;
    if (store.Readable()) {
        const std::size_t n = store.Count();
        std::vector<std::pair<WavFormat, std::size_t>> tally;
        for (std::size_t i = 0; i < n; ++i) {
            infos.push_back(InspectWav(store.Read(i)));
            if (!infos.back().Audio) continue;
            auto it = std::find_if(tally.begin(), tally.end(),
                                   [&](const auto& t) { return t.first == infos.back().Format; });
            if (it == tally.end()) it = tally.insert(tally.end(), {infos.back().Format, 0});
            if (2 * ++it->second > n) return it->first;
        }
    }
    return LevelFormat(std::span<const WavInfo>(infos), DefaultLevelFormat(formatKind));
}

WavDecision DecideWav(std::span<const std::uint8_t> file, const WavFormat& level) {
    WavDecision d;
    d.File = InspectWav(file);
    d.Level = level;
    d.Fit = !d.File.Audio            ? WavFit::NotAudio
            : d.File.Format == level ? WavFit::Fits
                                     : WavFit::Differs;
    return d;
}

bool CanConvertTo(const WavFormat& target) {
    return SndfileFormat(target) != 0;
}

std::vector<std::uint8_t> ConvertWav(std::span<const std::uint8_t> image, const WavFormat& target) {
    const int sfFormat = SndfileFormat(target);
    if (sfFormat == 0)
        throw EWavError(Format(Tr("audio", "no se puede convertir a %1"), DescribeFormat(target)));
    WavInfo info = InspectWav(image);
    if (!info.Audio)
        throw EWavError(
            Format(Tr("audio", "no es un archivo WAV que se pueda reproducir (%1)"), info.Reason));
    if (std::string why = OverLimits(info, target); !why.empty()) throw EWavError(why);
    auto sound = DecodeWav(image.data(), image.size());
    if (!sound) throw EWavError(Tr("audio", "no se pudo decodificar el sonido"));

    if (sound->Frames() * std::size_t(target.Channels) > MaxDecodedValues)
        throw EWavError(Tr("audio", "el sonido es demasiado largo para convertirlo"));
    std::vector<float> frames = MixChannels(*sound, target.Channels);
    sound->Samples = {};  // the mixed copy is all that is needed from here on
    const std::size_t inFrames = frames.size() / std::size_t(target.Channels);
    if (sound->Rate != target.Rate) {
        const double ratio = double(target.Rate) / double(sound->Rate);
        if (!src_is_valid_ratio(ratio))
            throw EWavError(Format(Tr("audio", "no se puede convertir de %1 Hz a %2 Hz"),
                                   sound->Rate, target.Rate));
        const double outFrames = std::round(double(inFrames) * ratio);
        if (outFrames * target.Channels > double(MaxDecodedValues))
            throw EWavError(Tr("audio", "el sonido es demasiado largo para convertirlo"));
        frames = Resample(frames, target.Channels, ratio, static_cast<std::size_t>(outFrames));
    }
    std::vector<std::uint8_t> out = Encode(frames, target, sfFormat);

    // The result must be what the level takes; anything else is a fault here, not a file
    // to hand on.
    WavInfo check = InspectWav(out);
    if (!check.Audio || check.Format != target ||
        check.Frames != frames.size() / std::size_t(target.Channels))
        throw EWavError(Format(Tr("audio", "la conversión a %1 falló"), DescribeFormat(target)));
    return out;
}

std::optional<DecodedSound> DecodeWav(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0 || !SoundContainer({data, size})) return std::nullopt;
    MemoryImage image{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
    SF_INFO info{};
    SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &image), sf_close);
    if (!file || info.channels <= 0 || info.samplerate <= 0) return std::nullopt;

    DecodedSound sound;
    sound.Rate = info.samplerate;
    sound.Channels = info.channels;
    const auto channels = static_cast<std::size_t>(info.channels);
    // No further than the frames the header announced: a reader that went on past them
    // would make a sound longer than the one inspected (and limited by its length).
    std::uint64_t left = info.frames >= 0 ? std::uint64_t(info.frames) : 0;
    constexpr sf_count_t ChunkFrames = 4096;
    std::vector<float> chunk(static_cast<std::size_t>(ChunkFrames) * channels);
    while (left > 0) {
        const auto ask = static_cast<sf_count_t>(std::min<std::uint64_t>(left, ChunkFrames));
        sf_count_t got = sf_readf_float(file.get(), chunk.data(), ask);
        if (got <= 0) break;
        left -= static_cast<std::uint64_t>(got);
        std::size_t values = static_cast<std::size_t>(got) * channels;
        if (sound.Samples.size() + values > MaxDecodedValues) return std::nullopt;
        sound.Samples.insert(sound.Samples.end(), chunk.begin(),
                             chunk.begin() + static_cast<std::ptrdiff_t>(values));
    }
    if (sound.Samples.empty() && sf_error(file.get()) != SF_ERR_NO_ERROR) return std::nullopt;

    const std::uint64_t frames = SoundingFrames(sound.Frames(), info.format, data, size);
    sound.Samples.resize(static_cast<std::size_t>(frames) * channels);
    // Float images may hold values outside [-1, 1] or NaN.
    for (float& v : sound.Samples) v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    return sound;
}

}  // namespace audio
