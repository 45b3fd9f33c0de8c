// Sample formats in quenvar-cli: the list of a level's samples with their formats, and the
// rule by which add and replace take a file. Both reach the audio libraries through the
// audio module (audio_module.h), loaded only when a file has to be looked at.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/wavformat.h"
#include "base/block.h"
#include "commands.h"

class TMainSfx;

namespace cli {

// One sample of the list.
struct SampleRow {
    std::size_t Index = 0;
    std::size_t Bytes = 0;
    audio::WavInfo Info;
    std::string Format;               // DescribeFormat, or "no es audio (reason)"
    bool Differs = false;             // not in the level's format (not audio included)
    std::vector<std::int32_t> Slots;  // the slots whose entries use it
};

struct SamplesReport {
    audio::WavFormat LevelFormat;
    std::string LevelFormatText;
    bool DefaultFormat = false;  // no sample is audio: the layout's default
    std::string LayoutName;
    std::vector<SampleRow> Rows;
    std::size_t Differing = 0, NotAudio = 0;
};

// Inspects every sample of the level (sfx: its MAIN.SFX for TR2 and TR3). Refuses, with the
// store's reason, a level whose samples cannot be read.
SamplesReport ReportSamples(const TR2_Nivel& level, const TMainSfx* sfx);
Json SamplesJson(const SamplesReport& report);
// One line per sample (index, bytes, format, duration, slots) and the summary line.
void PrintSamples(std::ostream& out, const SamplesReport& report);

// How add and replace treat a file that is not in the level's format.
enum class WavPolicy {
    Refuse,   // refuse it (a file in the level's format goes in byte for byte)
    Convert,  // convert it to the level's format
    AsIs,     // store it byte for byte without looking inside
};

// The format of the level's samples (LevelSampleFormat; sfx: the MAIN.SFX of a TR2/TR3
// level, whose samples are read there), the layout's default when none of them is audio.
audio::WavFormat LevelWavFormat(const TR2_Nivel& level, const TMainSfx* sfx = nullptr);

// What a file becomes before it is stored in a level whose samples are levelFormat: the
// same bytes when it fits or the policy is AsIs (which looks at nothing and loads no audio
// library); converted when it differs and the policy is Convert; otherwise refused with an
// Exception that names the file (as `name`), its format or why it is no sound, and the
// level's format. Its texts are Spanish, as the core's refusals whose phrases (a sample of
// another level, a file of sounds.json) they take as `name`. note receives what was done
// when the bytes changed ("se convirtió de ... a ..."), else "". Callers that take many
// files work out levelFormat once; with AsIs they need not work it out at all (its value
// is not used).
Block FitWav(const std::string& name, Block file, const audio::WavFormat& levelFormat,
             WavPolicy policy, std::string& note);
// The file converted to levelFormat, as FitWav would store it with Convert; nothing when
// it fits already, is no sound or cannot be converted.
std::optional<Block> ConvertedTo(const Block& file, const audio::WavFormat& levelFormat);
// FitWav against the level's own format, worked out only when the policy looks at files.
Block FitWavToLevel(const std::string& name, Block file, const TR2_Nivel& level,
                    const TMainSfx* sfx, WavPolicy policy, std::string& note);

// The options that choose the policy, --convert and --as-is (they exclude each other), and
// the policy they chose.
void AddWavPolicyFlags(CLI::App* cmd, bool& convert, bool& asIs);
WavPolicy PolicyOf(bool convert, bool asIs);
// --sfx PATH: the MAIN.SFX of a TR2/TR3 level.
void AddSfxOption(CLI::App* cmd, std::string& path);

}  // namespace cli
