/*
 * Lists a level's samples with their formats, and decides what a WAV file becomes before it is
 * stored. ReportSamples inspects every sample once through the audio module into a SamplesReport,
 * which SamplesJson and PrintSamples only render. FitWav applies a WavPolicy against a level
 * format: Refuse, Convert, or AsIs, which returns before Audio() is called. FitWavToLevel and
 * ConvertedTo build on FitWav's checks. The flag helpers register --convert, --as-is and --sfx,
 * and PolicyOf turns the two booleans into a WavPolicy.
 */
#include "formats.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

#include "audio_module.h"
#include "platform/translate.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"

namespace cli {

namespace {

// Known codecs map to fixed JSON keys. Other falls back to the module's CodecName.
std::string CodecKey(const audio::WavFormat& f) {
    using audio::WavCodec;
    switch (f.Codec) {
        case WavCodec::Pcm8:
            return "pcm8";
        case WavCodec::Pcm16:
            return "pcm16";
        case WavCodec::Pcm24:
            return "pcm24";
        case WavCodec::Pcm32:
            return "pcm32";
        case WavCodec::Float:
            return "float";
        case WavCodec::MsAdpcm:
            return "ms_adpcm";
        case WavCodec::ImaAdpcm:
            return "ima_adpcm";
        case WavCodec::Other:
            break;
    }
    return f.CodecName;
}

// Same scheme as CodecKey. An unrecognised container uses ContainerName.
std::string ContainerKey(const audio::WavFormat& f) {
    switch (f.Container) {
        case audio::WavContainer::Wav:
            return "wav";
        case audio::WavContainer::WavExtensible:
            return "wav_extensible";
        case audio::WavContainer::Other:
            break;
    }
    return f.ContainerName;
}

Json FormatJson(const audio::WavFormat& f, const std::string& text) {
    return Json{{"description", text},
                {"container", ContainerKey(f)},
                {"codec", CodecKey(f)},
                {"rate", f.Rate},
                {"channels", f.Channels}};
}

// Three decimals, for example 1.5 gives "1.500 s".
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", s);
    return buf;
}

// The slots are joined with commas, not ranges: "no slot" for an empty list, "slot 3", or "slots
// 1, 4, 9", each through Tr.
std::string SlotList(const std::vector<std::int32_t>& slots) {
    if (slots.empty()) return Tr("cli", "no slot");
    std::string list;
    for (std::size_t k = 0; k < slots.size(); ++k)
        list += (k ? ", " : "") + std::to_string(slots[k]);
    return Format(slots.size() == 1 ? Tr("cli", "slot %1") : Tr("cli", "slots %1"), list);
}

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" counts as one. setw counts
// bytes, so padding is done by hand with this width.
std::size_t Width(const std::string& s) {  // code points of UTF-8 text
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

SamplesReport ReportSamples(const TR2_Nivel& level, const TMainSfx* sfx) {
    auto store = SamplesOf(level, sfx);
    // Refuses before any inspection when the store gives a reason its samples cannot be read.
    if (std::string why = store->WhyNotReadable(); !why.empty()) throw ESoundError(why);
    const AudioModule& a = Audio();
    const std::vector<audio::WavInfo> infos = a.InspectSamples(*store);
    // users[i] lists the slots whose entries use sample i.
    const auto users = SlotsUsingSamples(level, infos.size());

    SamplesReport r;
    r.LayoutName = SoundLayoutOf(level).Name;
    // The level's format is chosen from the inspected samples, with the default for the level's
    // FormatKind.
    r.LevelFormat = a.LevelFormat(infos, a.DefaultLevelFormat(level.FormatKind));
    r.LevelFormatText = a.DescribeFormat(r.LevelFormat);
    // True when no sample is audio, which includes a level with no samples, since none_of over an
    // empty range is true.
    r.DefaultFormat =
        std::none_of(infos.begin(), infos.end(), [](const auto& i) { return i.Audio; });
    for (std::size_t i = 0; i < infos.size(); ++i) {
        SampleRow row;
        row.Index = i;
        row.Bytes = store->Read(i).size();
        row.Info = infos[i];
        row.Format = row.Info.Audio ? a.DescribeFormat(row.Info.Format)
                                    : Format(Tr("cli", "not audio (%1)"), row.Info.Reason);
        // A sample that is not audio always counts as differing, whatever the level format is.
        row.Differs = !row.Info.Audio || row.Info.Format != r.LevelFormat;
        row.Slots = users[i];
        // The booleans add 0 or 1 to the counters.
        r.Differing += row.Differs;
        r.NotAudio += !row.Info.Audio;
        r.Rows.push_back(std::move(row));
    }
    return r;
}

Json SamplesJson(const SamplesReport& r) {
    Json samples = Json::array();
    for (const SampleRow& row : r.Rows) {
        Json j{{"index", row.Index},
               {"bytes", row.Bytes},
               {"audio", row.Info.Audio},
               {"format", row.Format}};
        // Only audio samples get the codec, rate, frames and duration members. The others carry
        // "reason" instead.
        if (row.Info.Audio) {
            j["container"] = ContainerKey(row.Info.Format);
            j["codec"] = CodecKey(row.Info.Format);
            j["rate"] = row.Info.Format.Rate;
            j["channels"] = row.Info.Format.Channels;
            j["frames"] = row.Info.Frames;
            j["duration"] = row.Info.Duration();
        } else {
            j["reason"] = row.Info.Reason;
        }
        j["differs"] = row.Differs;
        j["slots"] = row.Slots;
        samples.push_back(std::move(j));
    }
    return Json{{"layout", r.LayoutName},
                {"level_format", FormatJson(r.LevelFormat, r.LevelFormatText)},
                {"level_format_is_default", r.DefaultFormat},
                {"sample_count", r.Rows.size()},
                {"differing", r.Differing},
                {"not_audio", r.NotAudio},
                {"samples", std::move(samples)}};
}

void PrintSamples(std::ostream& out, const SamplesReport& r) {
    // The digits of the last index: 12 rows give "11", so a width of 2. No rows give a width of 1.
    const std::size_t indexWidth = std::to_string(r.Rows.empty() ? 0 : r.Rows.size() - 1).size();
    std::size_t bytesWidth = 1, formatWidth = 0;
    // The format column is as wide as the longest format; a reason why a sample is not
    // audio may run past it.
    for (const SampleRow& row : r.Rows) {
        bytesWidth = std::max(bytesWidth, std::to_string(row.Bytes).size());
        // Only audio rows set the column width. A longer non-audio reason gets no padding and
        // pushes its row's later columns right.
        if (row.Info.Audio) formatWidth = std::max(formatWidth, Width(row.Format));
    }
    for (const SampleRow& row : r.Rows) {
        const std::size_t width = Width(row.Format);
        out << std::setw(static_cast<int>(indexWidth)) << row.Index << "  "
            << std::setw(static_cast<int>(bytesWidth)) << row.Bytes << " bytes  " << row.Format
            << std::string(width < formatWidth ? formatWidth - width : 0, ' ') << "  "
            << std::setw(9) << (row.Info.Audio ? Seconds(row.Info.Duration()) : std::string("-"))
            << "  " << SlotList(row.Slots) << '\n';
    }
    // The summary line after the rows, for example "level format: …; 3 of 12 samples differ (1 not
    // audio)".
    out << Format(Tr("cli", "level format: %1"), r.LevelFormatText);
    if (r.DefaultFormat)
        out << " " << Format(Tr("cli", "(the %1 default: no sample is audio)"), r.LayoutName);
    out << "; " << Format(Tr("cli", "%1 of %2 samples differ"), r.Differing, r.Rows.size());
    if (r.NotAudio) out << " " << Format(Tr("cli", "(%1 not audio)"), r.NotAudio);
    out << '\n';
}

audio::WavFormat LevelWavFormat(const TR2_Nivel& level, const TMainSfx* sfx) {
    auto store = SamplesOf(level, sfx);
    return Audio().LevelSampleFormat(*store, level.FormatKind);
}

Block FitWav(const std::string& name, Block file, const audio::WavFormat& levelFormat,
             WavPolicy policy, std::string& note) {
    // Cleared first, so the caller sees "" unless a conversion happens.
    note.clear();
    // AsIs returns before Audio() is reached, so levelFormat is never read on this path.
    if (policy == WavPolicy::AsIs) return file;
    const AudioModule& a = Audio();
    const audio::WavDecision d = a.DecideWav(file.span(), levelFormat);
    switch (d.Fit) {
        case audio::WavFit::Fits:
            return file;
        case audio::WavFit::NotAudio:
            // A file that is not audio is refused under both Refuse and Convert. The message only
            // adds "cannot be converted" when conversion was asked for.
            throw Exception(
                Format(policy == WavPolicy::Convert
                           ? Tr("cli",
                                "%1 is not a WAV file that can be played (%2) and cannot be "
                                "converted; with --as-is it is stored anyway")
                           : Tr("cli",
                                "%1 is not a WAV file that can be played (%2); with --as-is it "
                                "is stored anyway"),
                       name, d.File.Reason));
        case audio::WavFit::Differs:
            break;
    }
    const std::string fileFormat = a.DescribeFormat(d.File.Format);
    const std::string level = a.DescribeFormat(levelFormat);
    // Under Refuse a differing file is refused, with the two formats named and the options that
    // would take it.
    if (policy != WavPolicy::Convert)
        throw Exception(Format(Tr("cli",
                                  "%1 is %2; the samples of this level are %3 (--convert "
                                  "converts it, --as-is stores it as it is)"),
                               name, fileFormat, level));
    std::vector<std::uint8_t> converted;
    // A conversion failure is rethrown as an Exception naming the file and both formats, with the
    // module's message last.
    try {
        converted = a.ConvertWav(file.span(), levelFormat);
    } catch (const std::exception& e) {  // EWavError, raised inside the module
        throw Exception(Format(Tr("cli", "Could not convert %1 (%2) to %3: %4"), name, fileFormat,
                               level, e.what()));
    }
    note = Format(Tr("cli", "converted from %1 to %2"), fileFormat, level);
    // The converted bytes are copied into the returned Block.
    return Block(converted.data(), converted.size());
}

std::optional<Block> ConvertedTo(const Block& file, const audio::WavFormat& levelFormat) {
    const AudioModule& a = Audio();
    // Nothing when the file fits already, is not audio, or the module cannot convert to
    // levelFormat. Only the Differs case is tried.
    if (a.DecideWav(file.span(), levelFormat).Fit != audio::WavFit::Differs ||
        !a.CanConvertTo(levelFormat))
        return std::nullopt;
    try {
        const std::vector<std::uint8_t> converted = a.ConvertWav(file.span(), levelFormat);
        return Block(converted.data(), converted.size());
    } catch (const std::exception&) {  // a file that cannot be converted is no sample's source
        return std::nullopt;
    }
}

Block FitWavToLevel(const std::string& name, Block file, const TR2_Nivel& level,
                    const TMainSfx* sfx, WavPolicy policy, std::string& note) {
    // Under AsIs a default WavFormat is passed and the level's samples are never inspected, since
    // FitWav does not read it on that path.
    const audio::WavFormat format =
        policy == WavPolicy::AsIs ? audio::WavFormat{} : LevelWavFormat(level, sfx);
    return FitWav(name, std::move(file), format, policy, note);
}

void AddWavPolicyFlags(CLI::App* cmd, bool& convert, bool& asIs) {
    CLI::Option* c =
        cmd->add_flag("--convert", convert,
                      Tr("cli", "Convert WAV files in another format to the level's format"));
    CLI::Option* a = cmd->add_flag("--as-is", asIs,
                                   Tr("cli", "Store WAV files byte for byte, whatever they hold"));
    // CLI11 rejects a command line that gives both flags.
    c->excludes(a);
}

WavPolicy PolicyOf(bool convert, bool asIs) {
    // AsIs is checked first, so it wins if both booleans are true. With neither set, the policy is
    // Refuse.
    return asIs ? WavPolicy::AsIs : convert ? WavPolicy::Convert : WavPolicy::Refuse;
}

void AddSfxOption(CLI::App* cmd, std::string& path) {
    cmd->add_option("--sfx", path,
                    Tr("cli",
                       "TR2/TR3: the MAIN.SFX to read the sounds from (default: the one in the "
                       "level's folder)"));
}

}  // namespace cli
