// quenvar-cli and sample formats: which commands load the audio libraries (through the
// audio module), the samples list, and how add and replace take files that fit the
// level, differ from it or are no sound at all.
#include <gtest/gtest.h>

#include <fstream>

#include "audio/encode.h"
#include "audio/wavformat.h"
#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using namespace clitest;

const char* const AudioLibraries[] = {"libsndfile", "libsamplerate", "libSDL2", "quenvar-audio"};

// The libraries of AudioLibraries that the loader's trace (LD_DEBUG=files) shows loaded.
std::vector<std::string> AudioLoaded(const std::string& trace) {
    std::vector<std::string> loaded;
    for (const char* lib : AudioLibraries)
        if (trace.find(std::string("file=") + lib) != std::string::npos ||
            trace.find(std::string("/") + lib) != std::string::npos)
            loaded.push_back(lib);
    return loaded;
}

// The size check comes first because s.size() - end.size() would wrap around for an end longer
// than s, and compare would then be given a start past the end.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // Only text that ends in '\n' becomes a line, so "a\nb" gives just {"a"} and empty text gives
    // no lines; the program's output always ends its lines, so nothing is lost here.
    for (std::size_t p = 0, e; (e = text.find('\n', p)) != std::string::npos; p = e + 1)
        lines.push_back(text.substr(p, e - p));
    return lines;
}

// The image of a 1 kHz sine at half scale, 0.3 s long, in a libsndfile format.
fx::Bytes Sine(int format, int rate, int channels) {
    // The frame count is rate * 3 / 10, so 44100 Hz gives 13230 frames and 48000 Hz gives 14400,
    // both 0.3 s, which lets a converted copy be checked against the same length.
    return audiotest::Encode(format, rate, channels,
                             audiotest::Sine(1000, 0.5, rate * 3 / 10, channels, rate));
}

// Inherits from Cli. Sample loads the level again and copies one sample's image into fx::Bytes, so
// a test can compare it byte for byte with the file it stored.
class CliFormats : public Cli {
  protected:
    // Each call reads the level from disk, so it sees what the program last wrote.
    static fx::Bytes Sample(const std::string& level, int index) {
        TR2_Nivel l = Load(level);
        auto image = SampleImage(l, index);
        return fx::Bytes(image.begin(), image.end());
    }
};

// Tells the commands that must decode audio (samples, add or replace that inspect the file, play
// of a filled slot) from the ones that only move bytes, and checks that the latter load none of
// the four libraries.
TEST_F(CliFormats, OnlyTheCommandsThatLookInsideSoundsLoadTheAudioLibraries) {
    const std::string level = Level(fx::TypicalTR4());
    const std::string fits = Write("fits.wav", fx::Wav(100, 22050, 2));
    const std::string copy = dir / "copy.tr4";
    struct Case {
        std::vector<std::string> args;
        bool loads;
    };
    // The play of slot 2 also stands for the rule that play fails before it needs audio when the
    // slot has nothing to play.
    const Case cases[] = {
        {{"dump", level}, false},
        {{"dump", "--json", level, level}, false},
        {{"resave", level, copy}, false},
        {{"set", level, "0", "--volume", "40", "-o", copy}, false},
        {{"mute", level, "-o", copy}, false},
        {{"slots", level}, false},
        {{"extract", level, "--all", "-o", dir / "out"}, false},
        {{"add", level, "2", fits, "--as-is", "-o", copy}, false},
        {{"play", level, "2"}, false},  // an empty slot: nothing to play
        {{"samples", level}, true},
        {{"add", level, "2", fits, "-o", copy}, true},
        {{"replace", level, "0", fits, "-o", copy}, true},
        {{"play", level, "0"}, true},
    };
    // LD_DEBUG=files makes the dynamic loader print each object it loads to stderr;
    // SDL_AUDIODRIVER=dummy lets play run without a sound device.
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + ' ';
        Result r = Run(c.args, {{"LD_DEBUG", "files"}, {"SDL_AUDIODRIVER", "dummy"}});
        // Only play of the empty slot is expected to exit 1; every other case must succeed.
        EXPECT_EQ(r.status, c.args[0] == "play" && !c.loads ? 1 : 0) << shown << r.err;
        // The libz line proves the loader trace is present at all; without it an empty loaded list
        // would pass the false cases for the wrong reason.
        ASSERT_NE(r.err.find("file=libz.so"), std::string::npos) << "no loader trace";
        std::vector<std::string> loaded = AudioLoaded(r.err);
        // A loading case must show every library of AudioLibraries, not just some of them.
        if (c.loads)
            EXPECT_EQ(loaded.size(), std::size(AudioLibraries)) << shown;
        else
            EXPECT_TRUE(loaded.empty()) << shown << ": " << testing::PrintToString(loaded);
    }
}

// A copy of the program without its module: the commands that need it say so, the others
// work as ever.
TEST_F(CliFormats, AMissingModuleFailsOnlyTheCommandsThatNeedIt) {
    // The copy sits in the temporary folder with no quenvar-audio.so beside it, so the first place
    // the program looks for its module is empty.
    const std::string exe = dir / "quenvar-cli";
    fs::copy_file(QUENVAR_CLI, exe);
    const std::string level = Level(fx::TypicalTR4());
    const std::string wav = Write("new.wav", fx::Wav(100, 22050, 2));
    const fx::Bytes before = fx::ReadFile(level);
    for (const auto& args : {std::vector<std::string>{"samples", level},
                             std::vector<std::string>{"add", level, "2", wav},
                             std::vector<std::string>{"replace", level, "0", wav, "--convert"},
                             std::vector<std::string>{"play", level, "0"}}) {
        // Each of these commands would need the module here: samples lists formats, add and
        // replace inspect or convert, and play decodes slot 0.
        Result r = RunProgram(exe, args, dir, {{"SDL_AUDIODRIVER", "dummy"}});
        EXPECT_EQ(r.status, 1) << args[0];
        // Beside the program, then in the install's module folder.
        EXPECT_EQ(r.err.rfind("quenvar-cli: error: the module quenvar-audio.so is missing (looked "
                              "for " +
                                  dir.Path() + "/quenvar-audio.so, /",
                              0),
                  0u)
            << args[0] << ": " << r.err;
        // The message lists the places searched and ends with the install folder's module path.
        EXPECT_TRUE(EndsWith(r.err, "/quenvar-audio.so)\n")) << r.err;
        EXPECT_EQ(r.out, "") << args[0];
    }
    // None of the failed commands may have written to the level.
    EXPECT_TRUE(fx::ReadFile(level) == before);
    // dump reads no sound, so it still works without the module.
    Result r = RunProgram(exe, {"dump", "--json", level}, dir);
    EXPECT_EQ(r.status, 0) << r.err;

    // copy and import look at no file when none goes in: an untouched export goes back,
    // and a copy refused for what it asks says why.
    const std::string folder = dir / "sounds";
    // An export followed by an import of the untouched folder is checked to give back the level's
    // exact bytes, so neither step needed the module.
    r = RunProgram(exe, {"export", level, folder}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunProgram(exe, {"import", level, folder, "-o", dir / "back.tr4"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0 slots changed, 4 listed slots unchanged\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fx::ReadFile(dir / "back.tr4") == before);
    // The copy fails on the empty source slot, not on the missing module, which shows copy never
    // tried to load it.
    r = RunProgram(exe, {"copy", level, "3", level, "--to", "4"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quenvar-cli: error: Slot 3 of the source level is empty\n");
    // A file that differs from its sample must be looked at.
    std::ifstream in(folder + "/sounds.json");
    // Takes the first file listed for the first slot in sounds.json, so the overwrite below lands
    // on a file the import will read.
    const std::string first = nlohmann::json::parse(in)["slots"][0]["files"][0];
    // Other WAV bytes in place of the exported ones make this file differ from its sample, so
    // import now has to inspect it.
    fx::WriteFile(folder + "/" + first, fx::Wav(40, 11025, 3));
    // That inspection needs the module, so the import fails and the level stays as it was.
    r = RunProgram(exe, {"import", level, folder}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the module quenvar-audio.so is missing"), std::string::npos) << r.err;
    EXPECT_TRUE(fx::ReadFile(level) == before);
    // --as-is stores the file without looking at it, so add works without the module.
    r = RunProgram(exe, {"add", level, "2", wav, "--as-is"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;

    // A file in its place that is no module: the loader's reason.
    Write("quenvar-audio.so", {'n', 'o', 't', '\n'});
    // With a file of that name that is no shared object, the error changes from missing to cannot
    // be loaded, followed by the loader's reason.
    r = RunProgram(exe, {"samples", level}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the module " + dir.Path() + "/quenvar-audio.so cannot be loaded: "),
              std::string::npos)
        << r.err;
}

TEST_F(CliFormats, SamplesListFormatsDurationsAndSlots) {
    // TR4: samples 0, 2, 4 and 6 at 22050 Hz, 1 and 5 at 11025 Hz, 3 no sound.
    fx::Spec tr4 = fx::TypicalTR4();
    // Sample 3 becomes text bytes, so it is listed as not audio.
    tr4.Samples[3] = {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'};
    const std::string level = Level(tr4);
    Result r = Run({"samples", level});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    // Seven sample lines plus the closing level format line.
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "0  140 bytes  22050 Hz mono 16-bit    0.002 s  slot 0");
    EXPECT_EQ(lines[1], "1  172 bytes  11025 Hz mono 16-bit    0.006 s  slot 1");
    // A not-audio line keeps the index and the right-aligned byte count, then puts the reason in
    // the format column and "-" for the duration.
    EXPECT_EQ(lines[3].rfind("3    9 bytes  not audio (", 0), 0u) << lines[3];
    EXPECT_TRUE(EndsWith(lines[3], ")          -  slot 1")) << lines[3];
    EXPECT_TRUE(EndsWith(lines[6], "  no slot")) << lines[6];  // only an unused entry
    // The three that differ are the two 11025 Hz samples plus the not-audio one, so not-audio
    // samples count among the differing ones.
    EXPECT_EQ(lines[7], "level format: 22050 Hz mono 16-bit; 3 of 7 samples differ (1 not audio)");

    r = Run({"samples", level, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = Json::parse(r.out);
    EXPECT_EQ(j["layout"], "TR4");
    EXPECT_EQ(j["level_format"], (Json{{"description", "22050 Hz mono 16-bit"},
                                       {"container", "wav"},
                                       {"codec", "pcm16"},
                                       {"rate", 22050},
                                       {"channels", 1}}));
    // False here because the format comes from the level's own samples; the empty TR1 level below
    // shows the true case.
    EXPECT_EQ(j["level_format_is_default"], false);
    EXPECT_EQ(j["differing"], 3);
    EXPECT_EQ(j["not_audio"], 1);
    ASSERT_EQ(j["samples"].size(), 7u);
    const Json& s1 = j["samples"][1];
    EXPECT_EQ(s1["bytes"], tr4.Samples[1].size());
    EXPECT_EQ(s1["rate"], 11025);
    EXPECT_EQ(s1["frames"], 64);
    // 64 frames at 11025 Hz is about 0.0058 s, which the text list rounds to 0.006 s.
    EXPECT_NEAR(s1["duration"].get<double>(), 64.0 / 11025, 1e-9);
    EXPECT_EQ(s1["differs"], true);
    EXPECT_EQ(s1["slots"], Json::array({1}));
    EXPECT_EQ(j["samples"][3]["audio"], false);
    EXPECT_NE(j["samples"][3]["format"].get<std::string>().find("not audio ("), std::string::npos);
    EXPECT_FALSE(j["samples"][3]["reason"].get<std::string>().empty());
    EXPECT_EQ(j["samples"][4]["differs"], false);
    EXPECT_EQ(j["samples"][4]["slots"], Json::array({5}));

    // TR1: 8-bit samples, one 16-bit sample used by two slots; a TR1 level without samples
    // takes its layout's default.
    fx::Spec tr1;
    tr1.Kind = 1;
    tr1.SoundMap.assign(256, -1);
    tr1.SoundMap[0] = 0;
    // Slots 7 and 9 both map to sound detail 1, so the sample that detail names is listed as
    // "slots 7, 9".
    tr1.SoundMap[7] = 1;
    tr1.SoundMap[9] = 1;
    tr1.Details = {{0, 0, 0x7F, 0xFF, 0x7F, 2 << 2}, {2, 0, 0x7F, 0xFF, 0x7F, 1 << 2}};
    tr1.Samples = {fx::Wav8(2205, 22050, 1), fx::Wav8(151, 22050, 2), fx::Wav(80, 22050, 3)};
    r = Run({"samples", Level(tr1, "level.phd")});
    ASSERT_EQ(r.status, 0) << r.err;
    lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // 2205 frames at 22050 Hz gives the 0.100 s shown.
    EXPECT_EQ(lines[0], "0  2249 bytes  22050 Hz mono 8-bit     0.100 s  slot 0");
    EXPECT_EQ(lines[2], "2   204 bytes  22050 Hz mono 16-bit    0.004 s  slots 7, 9");
    // Two of the three samples are 8-bit, so the level format is 8-bit and only the 16-bit sample
    // differs.
    EXPECT_EQ(lines[3], "level format: 22050 Hz mono 8-bit; 1 of 3 samples differ");
    tr1.Samples.clear();
    // The sample indices are set to an empty list, so the level has no samples at all.
    tr1.SampleIndices = std::vector<std::uint32_t>{};
    tr1.SoundMap.assign(256, -1);
    tr1.Details.clear();
    r = Run({"samples", Level(tr1, "empty.phd"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    j = Json::parse(r.out);
    EXPECT_EQ(j["level_format"]["description"], "22050 Hz mono 8-bit");
    EXPECT_EQ(j["level_format_is_default"], true);
    EXPECT_EQ(j["samples"], Json::array());
    // The text form adds why the TR1 default was taken.
    r = Run({"samples", dir / "empty.phd"});
    EXPECT_EQ(r.out,
              "level format: 22050 Hz mono 8-bit (the TR1 default: no sample is audio); 0 of 0 "
              "samples differ\n");
}

// TR2 and TR3 list the MAIN.SFX beside the level (or the one --sfx names), through the
// level's sample indices; without it, the command says why.
TEST_F(CliFormats, SamplesOfMainSfxLayouts) {
    // A folder apart from dir, so the MAIN.SFX beside the level is only the one written here.
    fx::TempDir game;
    fx::Spec spec;
    spec.Kind = 3;
    spec.SoundMap.assign(370, -1);
    spec.SoundMap[4] = 0;
    spec.Details = {{1, 255, 1, 255, 0, 1 << 2}};
    // Level sample 0 is MAIN.SFX entry 1 and level sample 1 is entry 0, which is why the JSON
    // order below is the reverse of the file's.
    spec.SampleIndices = std::vector<std::uint32_t>{1, 0};
    const std::string level = game / "level.tr2";
    fx::WriteFile(level, fx::Build(spec).Bytes);
    // No MAIN.SFX exists yet, so samples fails with the not-found message.
    Result r = Run({"samples", level});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(MainSfxNotFoundInEnglish), std::string::npos) << r.err;

    fx::WriteFile(game / "MAIN.SFX", fx::MainSfx({fx::Wav(50, 22050, 1), fx::Wav8(30, 11025, 2)}));
    r = Run({"samples", level, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = Json::parse(r.out);
    ASSERT_EQ(j["samples"].size(), 2u);
    EXPECT_EQ(j["samples"][0]["format"], "11025 Hz mono 8-bit");  // index 1 of MAIN.SFX
    EXPECT_EQ(j["samples"][1]["format"], "22050 Hz mono 16-bit");
    EXPECT_EQ(j["samples"][1]["slots"], Json::array({4}));
    // One sample of each format: the tie goes to the format of the first level sample.
    EXPECT_EQ(j["level_format"]["description"], "11025 Hz mono 8-bit");  // a tie: the first
}

// add and replace, file by file: what is stored, or why nothing is.
TEST_F(CliFormats, AddAndReplaceStoreFittingFilesAndConvertOrRefuseTheRest) {
    const int W = SF_FORMAT_WAV;
    // Per the messages below, these match the levels' formats: 22050 Hz mono, 16-bit for TR4 and
    // 8-bit for TR1.
    const fx::Bytes fits16 = fx::Wav(300, 22050, 2), fits8 = fx::Wav8(300, 22050, 2);
    const fx::Bytes stereo = Sine(W | SF_FORMAT_PCM_16, 44100, 2);
    const fx::Bytes floating = Sine(W | SF_FORMAT_FLOAT, 48000, 1);
    const fx::Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
    // Stored keeps the file's bytes, Converted stores the level's format, Refused exits 1, and
    // Usage exits 2 for a command line that cannot be run.
    enum Expect { Stored, Converted, Refused, Usage };
    struct Case {
        const char* what;
        int kind;          // the level's layout: 4 (16-bit) or 1 (8-bit)
        const char* verb;  // add (to slot 0) or replace (sample 0)
        const fx::Bytes* file;
        std::vector<std::string> flags;
        Expect expect;
        std::string message;  // part of stderr when refused
    };
    const Case cases[] = {
        {"fits", 4, "add", &fits16, {}, Stored, ""},
        {"fits, --convert changes nothing", 4, "replace", &fits16, {"--convert"}, Stored, ""},
        {"fits TR1", 1, "replace", &fits8, {}, Stored, ""},
        {"differs",
         4,
         "add",
         &stereo,
         {},
         Refused,
         "stereo.wav is 44100 Hz stereo 16-bit; the samples of this level are 22050 Hz mono 16-bit "
         "(--convert converts it, --as-is stores it as it is)"},
        {"differs TR1",
         1,
         "replace",
         &fits16,
         {},
         Refused,
         "input.wav is 22050 Hz mono 16-bit; the samples of this level are 22050 Hz mono 8-bit"},
        {"differs, converted", 4, "add", &stereo, {"--convert"}, Converted, ""},
        {"differs, converted", 4, "replace", &floating, {"--convert"}, Converted, ""},
        {"differs, converted to 8 bits", 1, "add", &stereo, {"--convert"}, Converted, ""},
        {"differs, as it is", 4, "replace", &stereo, {"--as-is"}, Stored, ""},
        {"not audio",
         4,
         "add",
         &text,
         {},
         Refused,
         "notaudio.wav is not a WAV file that can be played ("},
        {"not audio, --convert",
         4,
         "replace",
         &text,
         {"--convert"},
         Refused,
         ") and cannot be converted; with --as-is it is stored anyway"},
        {"not audio, as it is", 4, "add", &text, {"--as-is"}, Stored, ""},
        {"both flags", 4, "add", &stereo, {"--convert", "--as-is"}, Usage, "excludes"},
    };
    fx::Spec tr1;
    tr1.Kind = 1;
    tr1.SoundMap.assign(256, -1);
    tr1.SoundMap[0] = 0;
    tr1.Details = {{0, 0, 0x7F, 0xFF, 0x7F, 2 << 2}};
    // add to this level is expected to put the file at index 2, so slot 0's samples come before it
    // at indices 0 and 1.
    tr1.Samples = {fx::Wav8(200, 22050, 1), fx::Wav8(100, 22050, 3)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", TR" << c.kind << ' ' << c.verb);
        // A fresh level for each case, so no case sees what an earlier one stored.
        const std::string level = Level(c.kind == 4 ? fx::TypicalTR4() : tr1, "level.lvl");
        const fx::Bytes before = fx::ReadFile(level);
        // The name follows the input so the refusal messages can be matched with it.
        const std::string file = Write(c.file == &text     ? "notaudio.wav"
                                       : c.file == &stereo ? "stereo.wav"
                                                           : "input.wav",
                                       *c.file);
        const bool add = std::string(c.verb) == "add";
        std::vector<std::string> args = {c.verb, level, "0", file};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Result r = Run(args);
        if (c.expect == Refused || c.expect == Usage) {
            EXPECT_EQ(r.status, c.expect == Refused ? 1 : 2) << r.out;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            // A refused or unusable command line must leave the level exactly as it was.
            EXPECT_TRUE(fx::ReadFile(level) == before);
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        // A stored file writes nothing to stderr, not even a warning.
        EXPECT_EQ(r.err, "");
        // add puts the file behind slot 0's samples; replace puts it in sample 0.
        const int index = add ? (c.kind == 4 ? 1 : 2) : 0;
        // add appends behind slot 0's samples: index 1 in the typical TR4 level, index 2 in the
        // TR1 level above; replace always rewrites sample 0.
        const fx::Bytes stored = Sample(level, index);
        // The conversion line appears exactly when the case expects a conversion.
        EXPECT_EQ(r.out.find("converted from") != std::string::npos, c.expect == Converted)
            << r.out;
        if (c.expect == Stored) {
            // Stored cases, --as-is with text included, must hold the file's bytes unchanged.
            EXPECT_TRUE(stored == *c.file);
            continue;
        }
        // Converted: the level's format, as long as the input.
        const audio::WavFormat level16 = audio::DefaultLevelFormat(c.kind);
        audio::WavInfo in = audio::InspectWav(*c.file), out = audio::InspectWav(stored);
        ASSERT_TRUE(out.Audio) << out.Reason;
        // The converted sample takes the layout's default format, which per the messages is 22050
        // Hz mono at 16 bits for TR4 and 8 bits for TR1.
        EXPECT_EQ(out.Format, level16);
        // Duration is allowed a 1% error, so the 0.3 s sines must come out within 0.003 s.
        EXPECT_NEAR(out.Duration(), in.Duration(), in.Duration() / 100);
        // The conversion is told on a line of its own, before the line of the change.
        EXPECT_EQ(
            r.out.rfind(file + ": converted from " +
                            std::string(c.file == &stereo ? "44100 Hz stereo 16-bit"
                                                          : "48000 Hz mono 32-bit float") +
                            " to " +
                            (c.kind == 1 ? "22050 Hz mono 8-bit" : "22050 Hz mono 16-bit") + "\n",
                        0),
            0u)
            << r.out;
        // The change line reports the stored sample's size, which after a conversion is the
        // converted size and not the input's.
        EXPECT_NE(r.out.find("(" + std::to_string(stored.size()) + " bytes); wrote "),
                  std::string::npos)
            << r.out;
    }
}

}  // namespace
