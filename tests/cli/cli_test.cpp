// quenvar-cli run as a program on level files built by the fixtures: its output, the
// files it writes, its exit status and its messages on stderr.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace {

using namespace clitest;

TEST_F(Cli, DumpJsonReportsTheSoundSet) {
    fx::Spec spec = fx::TypicalTR4();
    Result r = Run({"dump", Level(spec), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = Json::parse(r.out);
    EXPECT_EQ(j["kind"], 4);
    EXPECT_EQ(j["version_tag"], TagTR4);
    EXPECT_EQ(j["num_rooms"], spec.Rooms);
    EXPECT_EQ(j["num_samples"], spec.Samples.size());
    EXPECT_EQ(j["sound_map"].get<std::vector<int>>(),
              std::vector<int>(spec.SoundMap.begin(), spec.SoundMap.end()));
    ASSERT_EQ(j["sound_details"].size(), spec.Details.size());
    for (std::size_t i = 0; i < spec.Details.size(); ++i) {
        const fx::Detail& d = spec.Details[i];
        EXPECT_EQ(StoredDetail(j["sound_details"][i]), (Json{{"sample", d.Sample},
                                                             {"volume", d.Volume},
                                                             {"radius", d.Radius},
                                                             {"chance", d.Chance},
                                                             {"pitch", d.Pitch},
                                                             {"flags", d.Flags}}))
            << i;
    }
    // Beside the stored values, what the game makes of them (record 3: volume 64, radius
    // 5, chance 0, pitch 3, Variable).
    const Json& r3 = j["sound_details"][3];
    EXPECT_EQ(r3["volume_in_game_percent"], 12.5);
    EXPECT_EQ(r3["chance_in_game_percent"], 100);
    EXPECT_EQ(r3["always"], true);
    EXPECT_EQ(r3["range_blocks"], 6);
    EXPECT_EQ(r3["speed"], 1.0234375);
    EXPECT_EQ(r3["random_volume"], true);
    EXPECT_EQ(r3["random_pitch"], false);
    ASSERT_EQ(j["samples"].size(), spec.Samples.size());
    for (std::size_t i = 0; i < spec.Samples.size(); ++i) {
        EXPECT_EQ(j["samples"][i]["uncompressed_size"], spec.Samples[i].size());
        EXPECT_EQ(j["samples"][i]["compressed_size"], spec.Samples[i].size());
    }
    // The text form shows the same facts.
    Result text = Run({"dump", dir / "level.tr4"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("kind: 4\n"), std::string::npos);
    EXPECT_NE(text.out.find("version_tag: 0x00345254\n"), std::string::npos);
    EXPECT_NE(text.out.find("sound_details: 5 entries\n"), std::string::npos);
}

TEST_F(Cli, DumpJsonOfEveryKind) {
    const std::uint32_t tags[] = {0, TagTR1, TagTR2, TagTR3a, TagTR4};
    for (int kind = 1; kind <= 4; ++kind) {
        fx::Spec spec;
        spec.Kind = kind;
        spec.Rooms = 3;
        spec.Details = {{0, 1, 2, 3, 4, 0x0004}};
        if (kind == 4) spec.Samples = {fx::Wav()};
        Result r = Run({"dump", "--json", Level(spec)});
        ASSERT_EQ(r.status, 0) << kind << r.err;
        Json j = Json::parse(r.out);
        EXPECT_EQ(j["kind"], kind);
        EXPECT_EQ(j["version_tag"], tags[kind]);
        EXPECT_EQ(j["num_rooms"], 3);
        EXPECT_EQ(j["sound_map"].size(), 370u);
        EXPECT_EQ(j.contains("sound_map_tr1"), kind == 1);
        if (kind == 1) {
            EXPECT_EQ(j["sound_map_tr1"].size(), 256u);
        }
        // TR1 and TR2 records hold a 16-bit volume and chance and no radius or pitch. Beside
        // them what each engine makes of the same bytes: volume 513 of 32767, or 1 x 128 (TR3)
        // or x 64 (TR4); chance 1028 in 32768 or 4 in 256 draws; TR1 8 blocks, TR2 10, TR3
        // the radius, TR4 the radius + 1; speed 1 + 4/128; bits 0-1 clear: TR1 waits.
        Json want = kind <= 2
                        ? Json{{"sample", 0}, {"volume", 0x0201}, {"chance", 0x0403}, {"flags", 4}}
                        : Json{{"sample", 0}, {"volume", 1}, {"radius", 2},
                               {"chance", 3}, {"pitch", 4},  {"flags", 4}};
        const double gain[] = {0, 1.6, 1.6, 0.4, 0.2};
        const int range[] = {0, 8, 10, 2, 3};
        want["volume_in_game_percent"] = gain[kind];
        want["chance_in_game_percent"] = kind <= 2 ? 3 : 2;
        want["always"] = false;
        want["range_blocks"] = range[kind];
        if (kind >= 3) want["speed"] = 1.03125;
        want["mode"] = kind == 1 ? "wait" : "normal";
        want["random_pitch"] = false;
        want["random_volume"] = false;
        want["no_panning"] = false;
        EXPECT_EQ(j["sound_details"][0], want) << kind;
        EXPECT_EQ(j["samples"].size(), kind == 4 ? 1u : 0u);
    }
}

TEST_F(Cli, DumpJsonReportsTheExtensionBlockAndTheMapLength) {
    struct Case {
        std::size_t blockChunks;
        int mapLength;
    };
    for (Case c : {Case{0, 0}, Case{3, 0}, Case{5, 2048}}) {
        SCOPED_TRACE(testing::Message() << c.blockChunks << " block chunks, map " << c.mapLength);
        fx::Spec spec = fx::TypicalTR4();
        if (c.blockChunks) spec.ExtensionBlock = fx::NgBlock(static_cast<int>(c.blockChunks));
        spec.SoundMapLength = c.mapLength;
        spec.DemoBytes = 0;  // with a block, a NumDemoData other than 0 is the map length
        Result r = Run({"dump", "--json", Level(spec)});
        ASSERT_EQ(r.status, 0) << r.err;
        Json j = Json::parse(r.out);
        EXPECT_EQ(j["extension_block"], c.blockChunks != 0);
        EXPECT_EQ(j["extension_block_length"], spec.ExtensionBlock.size());
        std::size_t length = c.mapLength ? 2048u : 370u;
        EXPECT_EQ(j["sound_map_length"], length);
        EXPECT_EQ(j["sound_map"].size(), length);
    }
}

TEST_F(Cli, ResaveGivesTheSameBytes) {
    for (int kind = 1; kind <= 3; ++kind) {
        fx::Spec spec;
        spec.Kind = kind;
        spec.Details = {{0, 200, 10, 255, 0, 0x0004}, {1, 10, 0, 1, 2, 0x0008}};
        spec.SoundMap.assign(kind == 1 ? 256 : 370, -1);
        spec.SoundMap[3] = 1, spec.SoundMap[7] = 0;
        std::string in = Level(spec, "in.phd");
        std::string out = dir / "out.phd";
        Result r = Run({"resave", in, out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fx::ReadFile(out) == fx::ReadFile(in)) << "kind " << kind;
    }
}

// A TR1 to TR3 level with bytes after its end (tools for newer engines append data there)
// keeps them through an edit: the file stays as long, with the bytes at its end.
TEST_F(Cli, SetKeepsTheBytesAfterAClassicLevel) {
    for (int kind = 1; kind <= 3; ++kind) {
        fx::Spec spec;
        spec.Kind = kind;
        spec.Details = {{0, 200, 10, 255, 0, 0x0004}};
        spec.SoundMap = {-1, -1, -1, 0};
        spec.Trailing = fx::Bytes(5000, 0xA5);
        const std::string level = Level(spec, "appended.lvl");
        const fx::Bytes before = fx::ReadFile(level);
        Result r = Run({"set", level, "3", "--volume", "50"});
        ASSERT_EQ(r.status, 0) << r.err;
        const fx::Bytes after = fx::ReadFile(level);
        ASSERT_EQ(after.size(), before.size()) << "kind " << kind;
        EXPECT_TRUE(std::equal(after.end() - 5000, after.end(), spec.Trailing.begin()))
            << "kind " << kind;
        EXPECT_NE(after, before) << "kind " << kind;
        Result dump = Run({"dump", level, "--json"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(Json::parse(dump.out)["bytes_after_level"], 5000) << "kind " << kind;
    }
}

TEST_F(Cli, RefusedFilesExitWithTheReadersMessage) {
    fx::Spec badTag;
    badTag.Kind = 2;
    badTag.Tag = 0x12345678;
    fx::Spec texturesOnly = badTag;
    texturesOnly.Tag = TagTexturesOnly;
    fx::Spec trailing = fx::TypicalTR4();
    trailing.Trailing = {0};
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"unknown tag", Level(badTag, "tag.tr2"), "Error: Error Reading File"},
        {"textures only", Level(texturesOnly, "tex.tr2"),
         "Wrong File: This level only contains Textures"},
        {"a byte after the samples", Level(trailing, "trail.tr4"), "Error: Error Reading File"},
        {"no such file", dir / "missing.tr4", "File not found"},
    };
    for (const auto& c : cases)
        for (const char* command : {"dump", "slots", "mute"}) {
            auto before = fs::exists(c.file) ? fx::ReadFile(c.file) : fx::Bytes{};
            Result r = Run({command, c.file});
            EXPECT_EQ(r.status, 1) << c.what << ' ' << command;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
            EXPECT_EQ(r.out, "") << c.what;
            if (fs::exists(c.file)) {
                EXPECT_TRUE(fx::ReadFile(c.file) == before) << c.what;
            }
        }
}

TEST_F(Cli, SlotsShowNamesPercentagesFlagsAndRanges) {
    std::string level = Level(fx::TypicalTR4());
    Result r = Run({"slots", level});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines;
    for (std::size_t p = 0, e; (e = r.out.find('\n', p)) != std::string::npos; p = e + 1)
        lines.push_back(r.out.substr(p, e - p));
    ASSERT_EQ(lines.size(), 370u);
    // Names come from the SFX_TR4.txt shipped beside the program.
    // Each value beside what the game makes of it: volume 128 is 25 % of the engine's
    // loudest, chance 100 plays 101 times in 256, radius 8 reaches 9 blocks, pitch 12 plays
    // 1.09 times as fast, and Loop Sound alone is the mode "wait".
    EXPECT_EQ(lines[1],
              "  1  LARA_CLIMB2               vol  50% (game  25.0%)  chance    39%  radius   8 "
              "(9 blocks)  pitch   12 (x1.09)  mode wait  random-pitch=0 random-volume=0 "
              "no-panning=0  samples 1-3");
    EXPECT_EQ(lines[5].substr(0, 7), "  5  LA");
    EXPECT_NE(lines[5].find("vol 100% (game  49.8%)  chance    20%  radius  20 (21 blocks)  pitch "
                            "   0 (x1.00)  mode normal  random-pitch=1 random-volume=0 "
                            "no-panning=0  samples 4-4"),
              std::string::npos)
        << lines[5];
    EXPECT_EQ(lines[2].substr(lines[2].size() - 7), "  vacio");
    EXPECT_NE(lines[369].find("chance always"), std::string::npos) << lines[369];  // stored 0
    EXPECT_NE(lines[369].find("random-pitch=0 random-volume=1 no-panning=0  samples 5-5"),
              std::string::npos);

    Result js = Run({"slots", level, "--json"});
    ASSERT_EQ(js.status, 0) << js.err;
    Json j = Json::parse(js.out);
    ASSERT_EQ(j.size(), 370u);
    EXPECT_EQ(j[0]["name"], "LARA_FEET");
    EXPECT_EQ(j[0]["volume_percent"], 78);   // 200 of 255
    EXPECT_EQ(j[0]["chance_percent"], 100);  // 255 of 255, as it always meant
    EXPECT_EQ(j[0]["chance_in_game_percent"], 100);
    EXPECT_EQ(j[0]["always"], true);
    EXPECT_EQ(j[1]["chance_percent"], 39);
    EXPECT_EQ(j[1]["chance_in_game_percent"], 39);
    EXPECT_EQ(j[1]["always"], false);
    EXPECT_EQ(j[1]["volume_in_game_percent"], 25.0);
    EXPECT_EQ(j[1]["range_blocks"], 9);
    EXPECT_EQ(j[1]["pitch_value"], 12);
    EXPECT_EQ(j[1]["speed"], 1.09375);
    EXPECT_EQ(j[1]["mode"], "wait");
    EXPECT_EQ(j[369]["chance_percent"], 0);  // stored 0: the game plays it every time
    EXPECT_EQ(j[369]["chance_in_game_percent"], 100);
    EXPECT_EQ(j[369]["random_volume"], true);
    EXPECT_EQ(j[1]["first_sample"], 1);
    EXPECT_EQ(j[1]["sample_count"], 3);
    EXPECT_EQ(j[1]["loop"], true);
    EXPECT_EQ(j[2]["empty"], true);
    EXPECT_FALSE(j[2].contains("volume_percent"));
}

TEST_F(Cli, SlotNamesComeFromTheFileBesideTheProgram) {
    // A copy of the program in a folder of its own, first without a names file.
    std::string exe = dir / "quenvar-cli";
    fs::copy_file(QUENVAR_CLI, exe);
    std::string level = Level(fx::TypicalTR4());
    Result bare = RunProgram(exe, {"slots", level}, dir);
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_NE(bare.err.find("warning"), std::string::npos);
    EXPECT_NE(bare.err.find("File not found"), std::string::npos);
    EXPECT_EQ(bare.out.substr(0, bare.out.find('\n')),
              "  0                            vol  78% (game  39.1%)  chance always  radius  10 "
              "(11 blocks)  pitch    0 (x1.00)  mode normal  random-pitch=0 random-volume=0 "
              "no-panning=0  samples 0-0");

    // 8-bit names are shown as UTF-8.
    Write("SFX_TR4.txt", {'0', '0', '0', ':', ' ', 'C',  'a', 'f', 0xE9, '\r', '\n', '0',
                          '0', '1', ':', ' ', 'X', '\n', '/', 'F', 'I',  'N',  '\n'});
    Result named = RunProgram(exe, {"slots", level, "--json"}, dir);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    Json j = Json::parse(named.out);
    EXPECT_EQ(j[0]["name"], "Caf\u00e9");
    EXPECT_EQ(j[1]["name"], "X");
    EXPECT_EQ(j[5]["name"], "");
}

TEST_F(Cli, EditsRoundTripThroughFiles) {
    fx::Spec spec = fx::TypicalTR4();
    std::string level = Level(spec);
    fx::Bytes newWav = fx::Wav(100, 8000, 9), other = fx::Wav(30, 11025, 4);
    std::string wav = Write("new.wav", newWav), wav2 = Write("other.wav", other);

    // Add to the empty slot 2, writing elsewhere: the level itself stays as it was. The
    // files are not in the level's format: --as-is stores them byte for byte.
    fx::Bytes original = fx::ReadFile(level);
    std::string added = dir / "added.tr4";
    Result r = Run({"add", level, "2", wav, "-o", added, "--as-is"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 2: added sample 7 (" + std::to_string(newWav.size()) +
                         " bytes); wrote " + added + "\n");
    EXPECT_TRUE(fx::ReadFile(level) == original);
    TR2_Nivel l = Load(added);
    ASSERT_EQ(l.SoundMap[2], 5);
    EXPECT_EQ(l.SoundDetails[5].Sample, 7);
    EXPECT_EQ(l.SoundDetails[5].Flags, 0x0404);

    // Extract it again, ".wav" added to a name without extension.
    r = Run({"extract", added, "--sample", "7", "-o", dir / "back"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir / "back.wav" + "\n");
    EXPECT_TRUE(fx::ReadFile(dir / "back.wav") == newWav);

    // Add to slot 1 (samples 1 to 3) in place: the new sample goes in as sample 4.
    r = Run({"add", added, "1", wav2, "--as-is"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"extract", added, "--slot", "1", "-o", dir / "slot1"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 1; i <= 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/slot1/sample_%04d.wav", i);
        EXPECT_TRUE(fx::ReadFile(dir.Path() + name) == (i < 4 ? spec.Samples[i] : other)) << i;
    }

    // Replace sample 0, then set and mute, all in place.
    ASSERT_EQ(Run({"replace", added, "0", wav, "--as-is"}).status, 0);
    r = Run({"set", added, "0", "--volume", "50", "--chance", "10", "--radius", "77", "--loop",
             "--radio", "--no-pitch", "--variable"});
    ASSERT_EQ(r.status, 0) << r.err;
    l = Load(added);
    EXPECT_TRUE(l.Samples[0].Data == Block(newWav.data(), newWav.size()));
    EXPECT_EQ(l.Samples[0].CompressedSize, newWav.size());
    const TR2_SoundDetail& d = l.SoundDetails[0];
    EXPECT_EQ(d.Volume, 128);  // 50 % with ties to even
    EXPECT_EQ(d.Chance, 25);   // 26 draws in 256: 10 %
    EXPECT_EQ(d.Radius, 77);
    EXPECT_EQ(d.Flags, (1 << 2) | FlagLoop | FlagRadio | FlagVariable);
    // Clearing and setting flags of another slot leaves its other bits alone.
    ASSERT_EQ(Run({"set", added, "5", "--no-pitch", "--loop"}).status, 0);
    EXPECT_EQ(Load(added).SoundDetails[2].Flags, (1 << 2) | FlagLoop);

    ASSERT_EQ(Run({"mute", added}).status, 0);
    l = Load(added);
    for (const auto& e : l.SoundDetails) EXPECT_EQ(e.Volume, 0);
    EXPECT_EQ(l.SoundDetails.size(), 6u);  // the unreferenced entry included

    // Every sample out into a folder, byte for byte.
    r = Run({"extract", added, "--all", "-o", dir / "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(std::distance(fs::directory_iterator(dir / "all"), fs::directory_iterator()), 9);
    for (std::uint32_t i = 0; i < l.NumSamples; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/all/sample_%04u.wav", i);
        fx::Bytes b = fx::ReadFile(dir.Path() + name);
        EXPECT_TRUE(Block(b.data(), b.size()) == l.Samples[i].Data) << i;
    }
}

TEST_F(Cli, RefusedOperationsExitNonZeroAndChangeNothing) {
    std::string level = Level(fx::TypicalTR4());
    fx::Spec tr2;
    tr2.Kind = 2;
    tr2.Details = {{0, 1, 2, 3, 4, 0x0004}};
    tr2.SoundMap.assign(370, -1);
    tr2.SoundMap[0] = 0;
    std::string level2 = Level(tr2, "level.tr2");
    std::string wav = Write("a.wav", fx::Wav());
    const fx::Bytes before = fx::ReadFile(level), before2 = fx::ReadFile(level2);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // part of stderr
    };
    const Case cases[] = {
        // What the core refuses: exit 1 with its message.
        {{"add", level, "370", wav}, 1, "370"},
        {{"add", level, "-1", wav}, 1, "-1"},
        {{"replace", level, "7", wav}, 1, "7"},
        {{"extract", level, "--sample", "7", "-o", dir / "x.wav"}, 1, "7"},
        {{"add", level2, "0", wav}, 1, "MAIN.SFX, which was not found beside it"},
        {{"extract", level2, "--all", "-o", dir / "none"},
         1,
         "MAIN.SFX, which was not found beside it"},
        {{"add", level, "0", dir / "missing.wav"}, 1, "File not found"},
        {{"set", level, "2", "--volume", "5"}, 1, "vacio"},
        {{"extract", level, "--slot", "2", "-o", dir / "none"}, 1, "vacio"},
        {{"play", level, "2"}, 1, "Error: Empty slot without sound"},
        {{"play", level, "400"}, 1, "400"},
        // Command lines it cannot use: exit 2.
        {{}, 2, "subcommand"},
        {{"frobnicate", level}, 2, "subcommand"},
        {{"dump"}, 2, "LEVEL"},
        {{"set", level, "0", "--volume", "101"}, 2, "101"},
        {{"set", level, "0", "--chance", "-1"}, 2, "from 1 to 100"},
        {{"set", level, "0", "--chance", "0"}, 2, "the smallest a TR4 level stores is 0.78%"},
        {{"set", level, "0", "--mode", "sideways"}, 2, "sideways"},
        {{"set", level, "0", "--panning", "--no-panning"}, 2, "--no-panning"},
        {{"set", level, "0", "--radius", "256"}, 2, "256"},
        {{"set", level, "0"}, 2, "nothing to change"},
        {{"set", level, "0", "--loop", "--no-loop"}, 2, "--no-loop"},
        {{"add", level, "five", wav}, 2, "five"},
        {{"extract", level, "--sample", "1"}, 2, "--output"},
        {{"extract", level, "-o", dir / "x"}, 2, ""},
        {{"extract", level, "--sample", "1", "--all", "-o", dir / "x"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + ' ';
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
    }
    EXPECT_TRUE(fx::ReadFile(level) == before);
    EXPECT_TRUE(fx::ReadFile(level2) == before2);
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
    EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST_F(Cli, PlaySoundsTheSlotThroughSdl) {
    fx::Spec spec = fx::TypicalTR4();
    std::string level = Level(spec);
    std::string out = dir / "played.raw";
    Result r = Run({"play", level, "5"}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    fx::Bytes played = fx::ReadFile(out);
    // Sample 4 (seed 4, 22050 Hz, 112 frames) as floats: its loudest value reached the output.
    std::vector<float> v(played.size() / 4);
    std::memcpy(v.data(), played.data(), v.size() * 4);
    float peak = 0;
    for (float x : v) peak = std::max(peak, std::abs(x));
    EXPECT_GE(v.size(), 112u);
    EXPECT_GT(peak, 0.2f);  // the tone's amplitude is 8000 of 32768

    // A sample that is no sound is passed over with a warning; the others play.
    spec.Samples[2] = fx::Bytes(50, 0x33);
    r = Run({"play", Level(spec, "bad.tr4"), "1"}, {{"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("sample 2 could not be played"), std::string::npos) << r.err;
}

// A play that plays nothing fails: no audio device, or no sample it can decode.
TEST_F(Cli, PlayThatPlaysNothingFails) {
    fx::Spec spec = fx::TypicalTR4();
    spec.Samples[4] = fx::Bytes(50, 0x33);  // slot 5's only sample
    const std::string level = Level(spec);
    struct Case {
        std::string slot, driver, why;
    };
    const Case cases[] = {
        {"1", "no_such_driver", "sample 1 could not be played: no audio device could be opened"},
        {"5", "dummy", "sample 4 could not be played: not a sound it can decode"},
    };
    for (const Case& c : cases) {
        Result r = Run({"play", level, c.slot}, {{"SDL_AUDIODRIVER", c.driver}});
        EXPECT_EQ(r.status, 1) << c.driver;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("quenvar-cli: error: " + level + ": no sample of slot " + c.slot +
                             " could be played\n"),
                  std::string::npos)
            << r.err;
    }
}

// Output that does not reach its file (here a full device) is a failure, whatever the
// verb prints.
TEST_F(Cli, OutputThatCannotBeWrittenFails) {
    const std::string level = Level(fx::TypicalTR4());
    const std::string other = Level(fx::TypicalTR4(), "other.tr4");
    const std::vector<std::string> commands[] = {{"dump", "--json", level},
                                                 {"dump", "--json", level, other},
                                                 {"slots", level},
                                                 {"samples", level},
                                                 {"extract", level, "--all", "-o", dir / "all"}};
    for (const auto& args : commands) {
        Result r = RunProgram(QUENVAR_CLI, args, dir, {}, "", "/dev/full");
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("quenvar-cli: error: the output could not be written"),
                  std::string::npos)
            << r.err;
    }
}

// Each message names the file it is about: a missing WAV file, a MAIN.SFX given with
// --sfx among several levels, a level cut short, a folder a level cannot be written to.
TEST_F(Cli, MessagesNameTheFileTheyAreAbout) {
    const std::string level = Level(fx::TypicalTR4());
    fx::Spec tr2;
    tr2.Kind = 2;
    tr2.SoundMap.assign(370, -1);
    tr2.SoundMap[0] = 0;
    tr2.Details = {{0, 1, 2, 3, 4, 1 << 2}};
    tr2.SampleIndices = std::vector<std::uint32_t>{0};
    const std::string a = Level(tr2, "a.tr2"), b = Level(tr2, "b.tr2");
    const fx::Bytes whole = fx::Build(fx::TypicalTR4()).Bytes;
    const std::string cut = Write("cut.tr4", fx::Bytes(whole.begin(), whole.begin() + 20));
    const std::string nothere = dir / "nothere.wav", nope = dir / "nope.sfx";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> messages;  // lines of stderr
    };
    const Case cases[] = {
        {{"add", level, "2", nothere}, {nothere + ": File not found"}},
        {{"replace", level, "0", nothere}, {nothere + ": File not found"}},
        {{"samples", a, b, "--sfx", nope},
         {a + ": " + nope + ": File not found", b + ": " + nope + ": File not found"}},
        {{"play", a, "0", "--sfx", nope}, {nope + ": File not found"}},
        {{"dump", cut}, {cut + ": Read beyond end of file"}},
        {{"resave", level, dir / "no/such/folder.tr4"},
         {dir / "no/such/folder.tr4" + ": File not found (the folder " + dir / "no/such" +
          " does not exist)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        std::string expected;
        for (const std::string& m : c.messages) expected += "quenvar-cli: error: " + m + "\n";
        EXPECT_EQ(r.err, expected);
    }
}

// Each message says what is wrong with which file, where the same few texts once stood for
// many causes: a folder, a FIFO or a device where a file should be, a read-only file, a
// size past the 32-bit limit, a damaged "ZLIB" container, a loop of symbolic links, a
// folder named sounds.json; and where the system lets the test make them, a folder that
// may not be written and a read-only mount.
TEST_F(Cli, MessagesSayWhatIsWrongWithTheFile) {
    const std::string level = Level(fx::TypicalTR4());
    const std::string folder = dir / "folder.tr4", fifo = dir / "fifo", big = dir / "big.wav",
                      loop = dir / "loop.tr4", out = dir / "sounds";
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fx::WriteFile(big, fx::Wav(10, 22050, 1));
    ASSERT_EQ(::truncate(big.c_str(), std::int64_t{1} << 32), 0);  // sparse: no disk used
    fs::create_symlink("loop.tr4", loop);
    fx::Spec wrapped = fx::TypicalTR4();
    wrapped.Wrapped = true;
    fx::Bytes bytes = fx::Build(wrapped).Bytes;
    bytes.back() ^= 0xFF;  // the checksum at the end of the container's stream
    const std::string damaged = Write("damaged.tr4", bytes);
    const std::string readOnly = Level(fx::TypicalTR4(), "ro.tr4");
    ::chmod(readOnly.c_str(), 0444);
    ASSERT_TRUE(fs::create_directories(out + "/sounds.json"));
    fx::WriteFile(out + "/sounds.json/mine.txt", {'m'});

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {"a folder as level",
         {"dump", folder},
         folder + ": File access denied (it is a folder, not a file)"},
        {"a FIFO as level",
         {"dump", fifo},
         fifo + ": File access denied (it is a FIFO, not a regular file)"},
        {"a FIFO as WAV file",
         {"add", level, "0", fifo},
         fifo + ": File access denied (it is a FIFO, not a regular file)"},
        {"a device as level",
         {"dump", "/dev/zero"},
         "/dev/zero: File access denied (it is a character device, not a regular file)"},
        {"a read-only level",
         {"set", readOnly, "0", "--volume", "10"},
         readOnly + ": File access denied (the file is read-only)"},
        {"a sparse 4 GiB WAV file",
         {"add", level, "0", big},
         big + ": File too large (4294967296 bytes; at most 2147483647 bytes can be read)"},
        {"a damaged container",
         {"dump", damaged},
         damaged + ": error (the \"ZLIB\" container holds a damaged zlib stream: incorrect "
                   "data check)"},
        {"a loop of links",
         {"dump", loop},
         loop + ": I/O error 40 (Too many levels of symbolic links)"},
        {"a folder named sounds.json",
         {"export", level, out},
         "Cannot export to " + out + ": " + out +
             "/sounds.json is a folder, and the export writes only folders and regular files"},
    };
    // A folder that may not be written: for the superuser, whom permission bits do not
    // bind, the command runs as user nobody.
    const std::string locked = dir / "locked";
    ASSERT_TRUE(fs::create_directory(locked));
    const std::string inLocked = Level(fx::TypicalTR4(), "locked/level.tr4");
    ::chmod(locked.c_str(), 0555);
    std::string exe = QUENVAR_CLI;
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        ::chmod(dir.Path().c_str(), 0755);
        ::chmod(inLocked.c_str(), 0666);
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", QUENVAR_CLI};
        exe = "/usr/bin/setpriv";
    }
    cases.push_back(
        {"a folder that may not be written",
         {"set", inLocked, "0", "--volume", "10"},
         inLocked + ": File access denied (the folder " + locked + " may not be written)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        const bool asNobody = std::string(c.what) == "a folder that may not be written";
        if (asNobody) args.insert(args.begin(), prefix.begin(), prefix.end());
        Result r = RunProgram(asNobody ? exe : QUENVAR_CLI, args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quenvar-cli: error: " + c.message + "\n");
    }
    EXPECT_TRUE(fs::exists(out + "/sounds.json/mine.txt"));
    EXPECT_EQ(fs::file_size(big), std::uintmax_t{1} << 32);

    // A read-only mount, where a mount namespace of the test's own can be had (a bind
    // mount of a folder of the test, read-only, seen only by the command).
    const std::string mounted = dir / "mounted";
    ASSERT_TRUE(fs::create_directory(mounted));
    const std::string onMount = Level(fx::TypicalTR4(), "mounted/level.tr4");
    if (RunProgram("/usr/bin/unshare", {"-m", "true"}, dir).status != 0) {
        std::printf("no mount namespace here: the read-only mount was not tried\n");
        return;
    }
    Result r = RunProgram("/usr/bin/unshare",
                          {"-m", "sh", "-c",
                           "mount --bind -o ro \"$1\" \"$1\" && exec \"$2\" set \"$3\" 0 "
                           "--volume 10",
                           "sh", mounted, QUENVAR_CLI, onMount},
                          dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quenvar-cli: error: " + onMount +
                         ": File access denied (the file system is read-only)\n");
}

// -o naming an existing folder writes the level into it under its own name, for every
// verb that writes a level, and leaves the level as it was.
TEST_F(Cli, OutputFolderTakesTheLevelUnderItsOwnName) {
    const fx::Spec spec = fx::TypicalTR4();
    const std::string level = Level(spec), src = Level(spec, "src.tr4");
    const std::string wav = Write("a.wav", fx::Wav()), into = dir / "into";
    fs::create_directory(into);
    ASSERT_EQ(Run({"export", level, dir / "sounds"}).status, 0);
    const fx::Bytes before = fx::ReadFile(level);
    const std::vector<std::string> commands[] = {
        {"add", level, "2", wav, "-o", into},
        {"replace", level, "0", wav, "-o", into},
        {"set", level, "0", "--volume", "5", "-o", into},
        {"mute", level, "-o", into},
        {"copy", src, "0", level, "--to", "2", "-o", into},
        {"import", level, dir / "sounds", "-o", into},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.ends_with("wrote " + into + "/level.tr4\n")) << r.out;
        TR2_Nivel written;
        EXPECT_EQ(LoadLevel(written, into + "/level.tr4"), LoadDone);
        EXPECT_EQ(written.FormatKind, 4);
        EXPECT_TRUE(fx::ReadFile(level) == before);
        fs::remove(into + "/level.tr4");
    }
}

// TR1 and TR2 records: 16-bit volume and chance, full scale 0x7FFF, no radius.
TEST_F(Cli, SixteenBitLayoutsListSetAndMute) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        fx::Spec spec;
        spec.Kind = kind;
        spec.SoundMap.assign(kind == 1 ? 256 : 370, -1);
        spec.SoundMap[0] = 0;
        spec.SoundMap[20] = 1;
        spec.Details = {{0, 0x00, 0x7F, 0xFF, 0x7F, (1 << 2) | 0x0100},
                        {1, 0x5E, 0xC9, 0x10, 0x00, (1 << 2) | FlagLoop}};
        if (kind == 1) spec.Samples = {fx::Wav8(30), fx::Wav8(31)};
        const std::string level = Level(spec, "level" + std::to_string(kind));

        Result r = Run({"slots", level, "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        Json j = Json::parse(r.out);
        // A TR1 file has 256 slots; no line stands for one it does not have.
        EXPECT_EQ(j.size(), kind == 1 ? 256u : 370u);
        EXPECT_EQ(j.back()["slot"], kind == 1 ? 255 : 369);
        EXPECT_EQ(j[0]["volume_percent"], 99);  // 0x7F00
        EXPECT_EQ(j[0]["chance_percent"], 100);
        EXPECT_EQ(j[20]["volume_percent"], 157);  // 0xC95E: outside the engine's range
        EXPECT_FALSE(j[0].contains("radius"));
        // Names from the layout's own file.
        EXPECT_EQ(j[0]["name"], kind == 1 ? "LARA_FOOTSTEPS" : "LARA_FEET");
        EXPECT_EQ(j[20]["name"], kind == 1 ? "WOLF_HURT" : "LARA_TREAD");
        r = Run({"slots", level});
        ASSERT_EQ(r.status, 0) << r.err;
        // No radius and no pitch byte: the layout's fixed range, and TR1's own modes.
        EXPECT_NE(r.out.find(kind == 1 ? "vol  99% (game  99.2%)  chance always  radius   - (8 "
                                         "blocks)  pitch    -  mode wait  "
                                       : "vol  99% (game  99.2%)  chance always  radius   - (10 "
                                         "blocks)  pitch    -  mode normal  "),
                  std::string::npos)
            << r.out.substr(0, 200);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kind == 1 ? 256 : 370);

        const fx::Bytes before = fx::ReadFile(level);
        r = Run({"set", level, "0", "--radius", "5", "--volume", "10"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(
            r.err.find(std::string("--radius: TR") + char('0' + kind) + " levels have no radius"),
            std::string::npos)
            << r.err;
        EXPECT_TRUE(fx::ReadFile(level) == before);

        r = Run({"set", level, "0", "--volume", "50", "--chance", "10", "--loop"});
        ASSERT_EQ(r.status, 0) << r.err;
        fx::Spec expected = spec;
        // Volume 16384; chance 3276, which plays 3277 times in 32768 draws: 10 %.
        expected.Details[0] = {0, 0x00, 0x40, 0xCC, 0x0C, (1 << 2) | 0x0100 | FlagLoop};
        EXPECT_TRUE(fx::ReadFile(level) == fx::Build(expected).Bytes);

        ASSERT_EQ(Run({"mute", level}).status, 0);
        for (fx::Detail& d : expected.Details) d.Volume = d.Radius = 0;
        EXPECT_TRUE(fx::ReadFile(level) == fx::Build(expected).Bytes);
    }
}

// The chance as the game reads it, the playing mode and no panning, on a TR4 level and on
// TR1, whose modes differ: shown values applied again keep the stored bytes.
TEST_F(Cli, SetTakesTheGameChanceModeAndPanning) {
    const std::string level = Level(fx::TypicalTR4());
    struct Case {
        std::vector<std::string> args;
        int detail, chance;
        std::uint16_t flags;
    } cases[] = {
        // Chance 255 plays every time already: 100 keeps it; chance 100 shows 39 % and
        // keeps its byte when 39 is set; 100 makes it 0.
        {{"0", "--chance", "100"}, 0, 255, 1 << 2},
        {{"1", "--chance", "39"}, 1, 100, (3 << 2) | FlagLoop},
        {{"1", "--chance", "100"}, 1, 0, (3 << 2) | FlagLoop},
        {{"1", "--mode", "loop", "--no-panning"}, 1, 0, (3 << 2) | 3 | FlagNoPanning},
        {{"1", "--mode", "normal", "--panning"}, 1, 0, 3 << 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"set", level};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Run(args);
        ASSERT_EQ(r.status, 0) << c.args[1] << ' ' << r.err;
        const TR2_Nivel l = Load(level);
        const TR2_SoundDetail& d = l.SoundDetails.at(std::size_t(c.detail));
        EXPECT_EQ(int(d.Chance), c.chance) << c.args[1] << ' ' << c.args[2];
        EXPECT_EQ(d.Flags, c.flags) << c.args[1] << ' ' << c.args[2];
    }

    fx::Spec spec;
    spec.Kind = 1;
    spec.SoundMap.assign(256, -1);
    spec.SoundMap[0] = 0;
    spec.Details = {{0, 0xFF, 0x7F, 0, 0, (1 << 2) | 3}};  // both mode bits: unused in TR1
    spec.Samples = {fx::Wav8(30)};
    const std::string tr1 = Level(spec, "tr1");
    const fx::Bytes before = fx::ReadFile(tr1);
    Result r = Run({"set", tr1, "0", "--mode", "normal"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--mode normal: TR1 levels have no such mode; theirs are wait, rewind, "
                         "loop"),
              std::string::npos)
        << r.err;
    r = Run({"set", tr1, "0", "--chance", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the smallest a TR1 level stores is 0.006%"), std::string::npos) << r.err;
    EXPECT_TRUE(fx::ReadFile(tr1) == before);
    r = Run({"set", tr1, "0", "--mode", "loop"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("mode loop"), std::string::npos) << r.out;
    EXPECT_EQ(Load(tr1).SoundDetails[0].Flags, (1 << 2) | 2);
}

TEST_F(Cli, Tr1SamplesPlayExtractAddAndReplace) {
    fx::Spec spec;
    spec.Kind = 1;
    spec.SoundMap.assign(256, -1);
    spec.SoundMap[0] = 0;
    spec.SoundMap[1] = 1;
    spec.Details = {{0, 0, 0x7F, 0xFF, 0x7F, 2 << 2}, {2, 0, 0x7F, 0xFF, 0x7F, 1 << 2}};
    spec.Samples = {fx::Wav8(2205, 22050, 1), fx::Wav8(151, 22050, 2), fx::Wav8(80, 11025, 3)};
    const std::string level = Level(spec, "level.phd");

    Result r = Run({"extract", level, "--all", "-o", dir / "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fx::ReadFile(SampleFile(dir / "all", i)) == spec.Samples[i]) << i;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "all"), fs::directory_iterator()), 3);

    const std::string out = dir / "played.raw";
    r = Run({"play", level, "0"}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_GT(Peak(fx::ReadFile(out)), 0.5f);  // 8-bit PCM at 90 of 128

    const fx::Bytes added = fx::Wav8(40, 22050, 4), shorter = fx::Wav8(9, 22050, 5);
    r = Run({"add", level, "0", Write("added.wav", added)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 0: added sample 2 (" + std::to_string(added.size()) + " bytes); wrote " +
                         level + "\n");
    ASSERT_EQ(Run({"replace", level, "1", Write("short.wav", shorter)}).status, 0);
    ASSERT_EQ(Run({"add", level, "9", Write("added.wav", added)}).status, 0);
    fx::Spec expected = spec;
    expected.Samples = {spec.Samples[0], shorter, added, spec.Samples[2], added};
    expected.Details[0].Flags = 3 << 2;
    expected.Details[1].Sample = 3;
    expected.Details.push_back({4, 0xFF, 0x7F, 0, 0, 0x0404});  // volume 32767, always
    expected.SoundMap[9] = 2;
    EXPECT_TRUE(fx::ReadFile(level) == fx::Build(expected).Bytes);

    r = Run({"add", level, "256", dir / "added.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("its slots go from 0 to 255"), std::string::npos) << r.err;
}

// TR2 and TR3 take their sounds from MAIN.SFX: in the level's folder, or named by --sfx.
TEST_F(Cli, MainSfxSamplesPlayAndExtract) {
    const std::vector<fx::Bytes> wavs = {fx::Wav(2000, 22050, 1), fx::Wav8(33, 22050, 2),
                                         fx::Wav(50, 11025, 3)};
    for (int kind : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        fx::TempDir game;
        fx::Spec spec;
        spec.Kind = kind;
        spec.SoundMap.assign(370, -1);
        spec.SoundMap[1] = 0;
        spec.SoundMap[4] = 1;
        spec.Details = {{0, 255, 1, 255, 0, 2 << 2}, {2, 255, 1, 255, 0, 1 << 2}};
        spec.SampleIndices = std::vector<std::uint32_t>{2, 0, 1};
        const std::string level = game / "level.tr2";
        fx::WriteFile(level, fx::Build(spec).Bytes);
        const fx::Bytes before = fx::ReadFile(level);

        // Missing, then damaged: the commands say why.
        Result r = Run({"extract", level, "--slot", "1", "-o", dir / "none"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("MAIN.SFX, which was not found beside it (in " + game.Path() + ")"),
                  std::string::npos)
            << r.err;
        fx::WriteFile(game / "Main.sfx", {'R', 'I', 'F', 'F', 9});
        r = Run({"play", level, "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("The file " + (game / "Main.sfx") + " is damaged"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir / "none"));

        fx::WriteFile(game / "Main.sfx", fx::MainSfx(wavs));
        r = Run({"extract", level, "--slot", "1", "-o", dir / "slot1"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fx::ReadFile(SampleFile(dir / "slot1", 0)) == wavs[2]);
        EXPECT_TRUE(fx::ReadFile(SampleFile(dir / "slot1", 1)) == wavs[0]);
        r = Run({"extract", level, "--all", "-o", dir / "all"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "all"), fs::directory_iterator()), 3);
        EXPECT_TRUE(fx::ReadFile(SampleFile(dir / "all", 2)) == wavs[1]);

        const std::string out = dir / "played.raw";
        r = Run({"play", level, "1"}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        EXPECT_GT(Peak(fx::ReadFile(out)), 0.2f);
        r = Run({"play", level, "4"}, {{"SDL_AUDIODRIVER", "dummy"}});
        EXPECT_EQ(r.status, 0) << r.err;

        // --sfx names the file wherever it is.
        fs::rename(game / "Main.sfx", dir / "other.sfx");
        r = Run({"extract", level, "--sample", "0", "--sfx", dir / "other.sfx", "-o",
                 dir / "zero.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fx::ReadFile(dir / "zero.wav") == wavs[2]);
        r = Run({"play", level, "1", "--sfx", dir / "missing.sfx"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("File not found"), std::string::npos) << r.err;

        // Nothing beside the level to add to; other.sfx, never named, is not written.
        const std::string wav = Write("a.wav", fx::Wav());
        for (auto args : {std::vector<std::string>{"add", level, "1", wav},
                          std::vector<std::string>{"replace", level, "0", wav}}) {
            r = Run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(MainSfxNotFoundInEnglish), std::string::npos) << r.err;
        }
        EXPECT_TRUE(fx::ReadFile(level) == before);
        EXPECT_TRUE(fx::ReadFile(dir / "other.sfx") == fx::MainSfx(wavs));
        fs::remove_all(dir / "slot1");
        fs::remove_all(dir / "all");
    }
    Result r = Run({"extract", Level(fx::TypicalTR4()), "--sample", "0", "--sfx", dir / "other.sfx",
                    "-o", dir / "tr4.wav"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("--sfx is not used: TR4 levels keep their samples inside the level"),
              std::string::npos)
        << r.err;
}

// A MAIN.SFX of 2 GiB and more (a sparse file here) is one the level's samples cannot
// come from: the level itself is read, and the sample commands say why.
TEST_F(Cli, AMainSfxTooLargeToReadIsRefusedByTheSampleCommandsOnly) {
    fx::TempDir game;
    fx::Spec spec;
    spec.Kind = 3;
    spec.SoundMap.assign(370, -1);
    spec.SoundMap[1] = 0;
    spec.Details = {{0, 255, 1, 255, 0, 1 << 2}};
    spec.SampleIndices = std::vector<std::uint32_t>{0};
    const std::string level = game / "level.tr2", sfx = game / "MAIN.SFX";
    fx::WriteFile(level, fx::Build(spec).Bytes);
    fx::WriteFile(sfx, fx::MainSfx({fx::Wav()}));
    fs::resize_file(sfx, (std::uint64_t{2} << 30) + 2);
    const std::string why = "The file " + sfx + " is too large to be a MAIN.SFX";
    const std::vector<std::string> refused[] = {{"samples", level},
                                                {"play", level, "1"},
                                                {"extract", level, "--all", "-o", dir / "all"},
                                                {"samples", level, "--sfx", sfx}};
    for (const auto& args : refused) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    }
    Result r = Run({"slots", level});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  1  "), std::string::npos);
}

TEST_F(Cli, SlotsAbove32767AreNotNarrowed) {
    fx::Spec spec;
    spec.SoundMap.assign(40000, -1);
    spec.SoundMap[39999] = 0;
    spec.Details = {{0, 255, 1, 255, 0, 1 << 2}};
    spec.Samples = {fx::Wav(16, 22050, 1)};
    spec.ExtensionBlock = fx::NgBlock(2);
    spec.SoundMapLength = 40000;
    const std::string level = Level(spec, "long.tr4");
    Result r = Run({"play", level, "39999"}, {{"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = Run({"extract", level, "--slot", "39999", "-o", dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fx::ReadFile(SampleFile(dir / "out", 0)) == spec.Samples[0]);
    r = Run({"play", level, "40000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Slot 40000 does not exist (0 to 39999)"), std::string::npos) << r.err;
}

// The messages' language: --lang (before or after the command) over the environment, then
// the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, Spanish for es*,
// English otherwise. The program's own messages and the core's both follow it.
TEST_F(Cli, MessagesFollowLangThenTheEnvironment) {
    const std::string level = Level(fx::TypicalTR4());
    const std::string folder = dir / "malo";
    fs::create_directory(folder);
    Write("malo/sounds.json", fx::Bytes{'{', '\n', '\n', ','});
    const std::map<std::string, std::string> none{
        {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}};
    auto with = [&](std::map<std::string, std::string> set) {
        std::map<std::string, std::string> env = none;
        for (auto& [k, v] : set) env[k] = v;
        return env;
    };
    struct Case {
        const char* what;
        std::vector<std::string> before, after;  // arguments around the command's own
        std::map<std::string, std::string> env;
        bool spanish;
    };
    const Case cases[] = {
        {"nothing set", {}, {}, none, false},
        {"LANG", {}, {}, with({{"LANG", "es_ES.UTF-8"}}), true},
        {"LC_MESSAGES before LANG",
         {},
         {},
         with({{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "es_ES"}}),
         false},
        {"LC_ALL before both", {}, {}, with({{"LC_ALL", "es_MX"}, {"LC_MESSAGES", "C"}}), true},
        {"a language that is not es", {}, {}, with({{"LANG", "eu_ES.UTF-8"}}), false},
        {"--lang before the command",
         {"--lang", "en"},
         {},
         with({{"LC_ALL", "es_ES.UTF-8"}}),
         false},
        {"--lang= after the command", {}, {"--lang=es"}, with({{"LANG", "C"}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), c.before.begin(), c.before.end());
            args.insert(args.end(), c.after.begin(), c.after.end());
            return Run(args, c.env);
        };
        Result own = run({"set", level, "x", "--volume", "5"});
        EXPECT_EQ(own.status, 2);
        EXPECT_NE(own.err.find(c.spanish ? "SLOT: x no es un número de slot"
                                         : "SLOT: x is not a slot number"),
                  std::string::npos)
            << own.err;
        Result core = run({"import", level, folder});
        EXPECT_EQ(core.status, 1);
        EXPECT_NE(core.err.find(c.spanish ? "línea 3" : "line 3"), std::string::npos) << core.err;
        // A result line of the program's own (nothing written: a dry run).
        Result removed = run({"remove", level, "1", "1", "--dry-run"});
        EXPECT_EQ(removed.status, 0) << removed.err;
        EXPECT_EQ(removed.out.rfind(c.spanish ? "slot 1: muestra 1 quitada (salió del nivel; las "
                                                "muestras detrás de ella se renumeran)\n"
                                              : "slot 1: sample 1 removed (it left the level; the "
                                                "samples behind it are renumbered)\n",
                                    0),
                  0u)
            << removed.out;
    }
    Result r = Run({"--help"}, with({{"LANG", "es_ES.UTF-8"}}));
    EXPECT_NE(r.out.find("Lista y edita los sonidos"), std::string::npos) << r.out;
    r = Run({"--lang", "fr", "slots", level});
    EXPECT_EQ(r.status, 2);
}

// JSON is the same in every language, the texts it holds (formats, reasons, errors of a
// level it could not read) included: English, as its field names are.
TEST_F(Cli, JsonIsTheSameInEveryLanguage) {
    fx::Spec spec = fx::TypicalTR4();
    spec.Samples[1] = fx::Bytes(30, 7);  // not audio: a reason in the report
    const std::string level = Level(spec);
    const fx::Bytes whole = fx::Build(spec).Bytes;
    const std::string cut = Write("cut.tr4", fx::Bytes(whole.begin(), whole.begin() + 20));
    for (const char* command : {"dump", "samples"}) {
        SCOPED_TRACE(command);
        Result en = Run({command, level, cut, "--json", "--lang", "en"});
        Result es = Run({command, level, cut, "--json", "--lang", "es"});
        EXPECT_EQ(en.status, 1);
        EXPECT_EQ(Json::parse(es.out).back()["error"], cut + ": Read beyond end of file");
        EXPECT_EQ(es.out, en.out);
        EXPECT_EQ(es.err, en.err);
    }
    Result en = Run({"slots", level, "--json", "--lang", "en"});
    ASSERT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(Run({"slots", level, "--json", "--lang", "es"}).out, en.out);
}

}  // namespace
