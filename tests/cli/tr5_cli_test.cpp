// quenvar-cli on a TR5 level, verb by verb, as a user would run it: what it shows, the
// files it writes and the level it leaves.
#include <gtest/gtest.h>

#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace {

using namespace clitest;

// Each line must end in '\n'; text after the last newline is dropped. For example, "a\nb" gives
// only "a".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t p = 0, e; (e = text.find('\n', p)) != std::string::npos; p = e + 1)
        lines.push_back(text.substr(p, e - p));
    return lines;
}

// The bytes after the three texture chunks of a TR5 file: everything the writer does not
// compress anew.
fx::Bytes AfterChunks(const fx::Bytes& file) {
    // Used to compare files whose texture chunks may be compressed differently while everything
    // after them must match.
    return fx::SplitTR5(file).Rest;
}

// The members are initialised in declaration order: the spec, then the built bytes from it, then
// the file written from those bytes. Reordering them would build from an unset spec.
class Tr5Cli : public Cli {
  protected:
    fx::Spec spec = fx::TypicalTR5();
    fx::Built built = fx::Build(spec);
    std::string level = Write("level.trc", built.Bytes);
};

TEST_F(Tr5Cli, DumpShowsTheLayoutAndItsUncompressedLevelData) {
    Result r = Run({"dump", level, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["kind"], 5);
    EXPECT_EQ(j["kind_name"], "TR5");
    EXPECT_EQ(j["version_tag"], TagTR4);
    EXPECT_EQ(j["lara_type"], 3);
    EXPECT_EQ(j["weather_type"], 1);
    EXPECT_EQ(j["chunks"]["misc_textiles"]["uncompressed_size"], 786432);
    // The fixture's level data reports the same compressed and uncompressed size, both equal to
    // its length.
    EXPECT_EQ(j["chunks"]["level_data"], (Json{{"uncompressed_size", built.LevelData.size()},
                                               {"compressed_size", built.LevelData.size()}}));
    EXPECT_FALSE(j["chunks"].contains("geometry"));
    EXPECT_EQ(j["num_rooms"], 4);
    EXPECT_EQ(j["num_flyby_cameras"], 3);
    EXPECT_EQ(j["num_ai_objects"], 3);
    EXPECT_FALSE(j.contains("num_cinematic_frames"));
    EXPECT_FALSE(j.contains("extension_block"));
    EXPECT_EQ(j["num_samples"], 60);
    EXPECT_EQ(j["sound_map_length"], 450);
    EXPECT_EQ(j["sound_map"].get<std::vector<int>>(),
              std::vector<int>(spec.SoundMap.begin(), spec.SoundMap.end()));
    const fx::Detail& d = spec.Details[25];
    // StoredDetail reduces the dumped record to the fields the spec sets, so the whole record can
    // be compared in one expectation.
    EXPECT_EQ(StoredDetail(j["sound_details"][25]), (Json{{"sample", d.Sample},
                                                          {"volume", d.Volume},
                                                          {"radius", d.Radius},
                                                          {"chance", d.Chance},
                                                          {"pitch", d.Pitch},
                                                          {"flags", d.Flags}}));
    // The compressed size is the length of the sample bytes as held in the spec. The uncompressed
    // size comes separately from UncompressedSizes.
    EXPECT_EQ(j["samples"][2], (Json{{"uncompressed_size", spec.UncompressedSizes[2]},
                                     {"compressed_size", spec.Samples[2].size()}}));

    Result text = Run({"dump", level});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("kind_name: TR5\n"), std::string::npos);
    EXPECT_NE(text.out.find("  level_data: uncompressed " + std::to_string(built.LevelData.size())),
              std::string::npos);
    EXPECT_NE(text.out.find("sound_map: 450 entries\n"), std::string::npos);
}

TEST_F(Tr5Cli, SlotsListFourHundredFiftySlotsWithTheTr5Names) {
    Result r = Run({"slots", level});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    // One line per slot of the 450-entry TR5 map, empty slots included.
    ASSERT_EQ(lines.size(), 450u);
    // Slot 410 (record 20: byte volume 212, radius 28, loop and variable, samples 33 to 35)
    // is PORTAL_LOOP in TR5; TR4 has no slot 410.
    EXPECT_EQ(lines[410].rfind("410  PORTAL_LOOP ", 0), 0u) << lines[410];
    // Volume byte 212 prints as 83 %, since 212 / 255 is about 0.83.
    EXPECT_NE(lines[410].find("vol  83% (game  41.4%)  chance always  radius  28 (29 blocks)  "
                              "pitch    0 (x1.00)  mode wait  random-pitch=0 random-volume=1 "
                              "no-panning=0  samples 33-35"),
              std::string::npos)
        << lines[410];
    EXPECT_EQ(lines[409].rfind("409  GGOD_ATTACK ", 0), 0u) << lines[409];
    // An empty slot's line ends with "  vacio" instead of sample details.
    EXPECT_EQ(lines[409].substr(lines[409].size() - 7), "  vacio");
    EXPECT_NE(lines[449].find("samples 43-43"), std::string::npos) << lines[449];  // record 25

    Result js = Run({"slots", level, "--json"});
    ASSERT_EQ(js.status, 0) << js.err;
    const Json j = Json::parse(js.out);
    ASSERT_EQ(j.size(), 450u);
    EXPECT_EQ(j[0]["name"], "LARA_FEET");
    EXPECT_EQ(j[410]["first_sample"], 33);
    EXPECT_EQ(j[410]["sample_count"], 3);
    // Slot 19 is empty; the edits and copy below use it as the free slot to fill.
    EXPECT_EQ(j[19]["empty"], true);
}

// lake.trc, a real TR5 level without sounds: dump and slots read it, and resave writes it
// back the same but for the texture chunks' streams, whose contents stay the same.
TEST_F(Tr5Cli, VerbsReadAndResaveARealLevel) {
    const std::string lake = fx::RealLevelCopy("lake.trc", dir);
    const fx::Bytes original = fx::ReadFile(lake);

    Result dump = Run({"dump", lake, "--json"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const Json j = Json::parse(dump.out);
    EXPECT_EQ(j["kind"], 5);
    EXPECT_EQ(j["num_rooms"], 5);
    EXPECT_EQ(j["num_sound_details"], 0);
    EXPECT_EQ(j["num_samples"], 0);
    EXPECT_EQ(j["sound_map"], Json(std::vector<int>(450, -1)));

    Result slots = Run({"slots", lake});
    ASSERT_EQ(slots.status, 0) << slots.err;
    const std::vector<std::string> lines = Lines(slots.out);
    ASSERT_EQ(lines.size(), 450u);
    // With no sound records, each of the 450 lines reports an empty slot.
    for (const std::string& line : lines)
        EXPECT_EQ(line.substr(line.size() - 7), "  vacio") << line;

    const std::string out = dir / "resaved.trc";
    Result resave = Run({"resave", lake, out});
    ASSERT_EQ(resave.status, 0) << resave.err;
    // The chunks are compared as SplitTR5 returns them, not as raw bytes, because resave
    // compresses their streams anew. The rest of the file must match exactly.
    const fx::TR5Parts want = fx::SplitTR5(original), got = fx::SplitTR5(fx::ReadFile(out));
    EXPECT_TRUE(got.Chunks == want.Chunks);
    EXPECT_TRUE(got.Rest == want.Rest);
    // Resave only reads its input.
    EXPECT_EQ(fx::ReadFile(lake), original);
}

TEST_F(Tr5Cli, SamplesListTheRecordsAfterTheLevelData) {
    Result r = Run({"samples", level, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["layout"], "TR5");
    EXPECT_EQ(j["level_format"]["description"], "22050 Hz mono 16-bit");
    ASSERT_EQ(j["samples"].size(), 60u);
    EXPECT_EQ(j["samples"][0]["rate"], 11025);
    // Slots 0 and 150 name record 0, so its first sample lists both.
    EXPECT_EQ(j["samples"][0]["slots"], Json::array({0, 150}));  // record 0 is shared
    // Record 59 is named by no slot, so its sample's slot list is empty.
    EXPECT_EQ(j["samples"][59]["slots"], Json::array());         // the unused record's
    EXPECT_EQ(j["differing"], 20);
}

// Add, extract, replace, set, mute, play and resave, each on the file the one before
// wrote; the level stays a TR5 level whose other bytes do not move.
TEST_F(Tr5Cli, EditsRoundTripThroughFiles) {
    const fx::Bytes newWav = fx::Wav(100, 22050, 9), other = fx::Wav(30, 22050, 4);
    const std::string wav = Write("new.wav", newWav), wav2 = Write("other.wav", other);
    const std::string edited = dir / "edited.trc";

    // The spec has 35 records and 60 samples, so adding to empty slot 19 creates record 35
    // pointing at the new sample 60.
    Result r = Run({"add", level, "19", wav, "-o", edited});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 19: added sample 60 (" + std::to_string(newWav.size()) +
                         " bytes); wrote " + edited + "\n");
    TR2_Nivel l = Load(edited);
    EXPECT_EQ(l.FormatKind, 5);
    EXPECT_EQ(l.SoundMap[19], 35);
    EXPECT_EQ(l.SoundDetails[35], (TR2_SoundDetail{60, 255, 9, 0, 0, 0x0404}));

    // The sample is written as back.wav beside the -o name.
    r = Run({"extract", edited, "--sample", "60", "-o", dir / "back"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fx::ReadFile(dir / "back.wav") == newWav);

    // Slot 4: samples 5 to 7, and an added one as sample 8.
    ASSERT_EQ(Run({"add", edited, "4", wav2}).status, 0);
    r = Run({"extract", edited, "--slot", "4", "-o", dir / "slot4"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 5; i <= 8; ++i)
        EXPECT_TRUE(fx::ReadFile(SampleFile(dir / "slot4", i)) ==
                    (i < 8 ? spec.Samples[static_cast<std::size_t>(i)] : other))
            << i;

    ASSERT_EQ(Run({"replace", edited, "1", wav}).status, 0);
    // Slot 150 shares record 0 with slot 0, so the record read back is record 0.
    r = Run({"set", edited, "150", "--volume", "50", "--chance", "10", "--radius", "77", "--radio",
             "--no-loop"});
    ASSERT_EQ(r.status, 0) << r.err;
    l = Load(edited);
    EXPECT_TRUE(l.Samples[1].Data == Block(newWav.data(), newWav.size()));
    const TR2_SoundDetail& d = l.SoundDetails[0];  // slots 0 and 150 share record 0
    EXPECT_EQ(d.Volume, 128);
    EXPECT_EQ(d.Chance, 25);  // 26 draws in 256: 10 %
    EXPECT_EQ(d.Radius, 77);
    // --no-loop leaves no loop bit, --radio adds FlagRadio, and the count of one sample stays in
    // bits 2 and up.
    EXPECT_EQ(d.Flags, (1 << 2) | FlagRadio | FlagVariable | FlagPitch);

    const std::string played = dir / "played.raw";
    // SDL's disk driver writes the mixed output to the named file instead of a device. The peak
    // check shows slot 410 was actually heard.
    r = Run({"play", edited, "410"}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", played}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(Peak(fx::ReadFile(played)), 0.2f);

    ASSERT_EQ(Run({"mute", edited}).status, 0);
    l = Load(edited);
    // 36 records means the spec's 35 plus the one added for slot 19; mute sets every one to volume
    // 0.
    ASSERT_EQ(l.SoundDetails.size(), 36u);
    for (const auto& e : l.SoundDetails) EXPECT_EQ(e.Volume, 0);

    // Saved again as it is: the same bytes after the texture chunks.
    const fx::Bytes before = fx::ReadFile(edited);
    r = Run({"resave", edited, dir / "resaved.trc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(AfterChunks(fx::ReadFile(dir / "resaved.trc")) == AfterChunks(before));
    // The source level was never written, because the first edit went to edited via -o.
    EXPECT_TRUE(AfterChunks(fx::ReadFile(level)) == AfterChunks(built.Bytes));
}

// Copy works between TR4 and TR5 levels both ways, and export and import between TR5
// levels; a TR4 export does not go into a TR5 level.
TEST_F(Tr5Cli, CopyExportAndImport) {
    const fx::Spec tr4Spec = fx::TypicalTR4();
    const std::string tr4 = Write("level.tr4", fx::Build(tr4Spec).Bytes);

    // TR4 slot 5 (record 2, sample 4, 22050 Hz) into empty TR5 slot 19.
    Result r = Run({"copy", tr4, "5", level, "--to", "19", "-o", dir / "copied.trc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 5 of " + tr4 + " -> slot 19 of " + level +
                         ": new record 35, sample 60 added\nwrote " + dir / "copied.trc" + "\n");
    TR2_Nivel l = Load(dir / "copied.trc");
    const fx::Detail& s = tr4Spec.Details[2];
    EXPECT_EQ(l.SoundDetails.at(35),
              (TR2_SoundDetail{60, s.Volume, s.Radius, s.Chance, s.Pitch, s.Flags}));
    EXPECT_TRUE(l.Samples.at(60).Data ==
                Block(tr4Spec.Samples[4].data(), tr4Spec.Samples[4].size()));

    // TR5 slot 410 (three samples, 22050 Hz and 11025 Hz ones) into TR4 slot 200, as they are.
    r = Run({"copy", level, "410", tr4, "--to", "200", "--as-is"});
    ASSERT_EQ(r.status, 0) << r.err;
    l = Load(tr4);
    EXPECT_EQ(l.FormatKind, 4);
    ASSERT_EQ(l.SoundMap[200], 5);
    EXPECT_EQ(SampleCount(l.SoundDetails[5]), 3);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(l.Samples.at(7 + k).Data ==
                    Block(spec.Samples[33 + k].data(), spec.Samples[33 + k].size()))
            << k;

    // Export, then import into the level itself (nothing changes) and into a TR5 level
    // without sound (every slot gets its sound).
    r = Run({"export", level, dir / "sounds"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 40 of the 450 slots have sound in TypicalTR5.
    EXPECT_EQ(r.out.rfind("exported 40 slots with sound and ", 0), 0u) << r.out;
    EXPECT_NE(Text(fx::ReadFile(dir / "sounds/sounds.json")).find("\"layout\": \"TR5\""),
              std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "sounds/410_PORTAL_LOOP/2.wav"));
    r = Run({"import", level, dir / "sounds", "-o", dir / "same.trc"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Importing a level's own export changes no slot; the bytes after the chunks stay the same.
    EXPECT_EQ(r.out,
              "0 slots changed, 40 listed slots unchanged\nwrote " + dir / "same.trc" + "\n");
    EXPECT_TRUE(AfterChunks(fx::ReadFile(dir / "same.trc")) == AfterChunks(built.Bytes));

    // A TR5 level with no map, records or samples, to be filled wholly by the import.
    fx::Spec silent = fx::TypicalTR5();
    silent.SoundMap.clear();
    silent.Details.clear();
    silent.Samples.clear();
    silent.UncompressedSizes.clear();
    const std::string quiet = Write("quiet.trc", fx::Build(silent).Bytes);
    r = Run({"import", quiet, dir / "sounds", "--as-is"});
    ASSERT_EQ(r.status, 0) << r.err;
    l = Load(quiet);
    const TR2_Nivel original = Load(level);
    // Sample numbers may differ between the two levels. Slots are compared by which have sound,
    // how many samples they have and each sample's bytes.
    for (std::size_t slot = 0; slot < 450; ++slot) {
        EXPECT_EQ(l.SoundMap[slot] == -1, original.SoundMap[slot] == -1) << slot;
        if (original.SoundMap[slot] == -1) continue;
        const TR2_SoundDetail& a = *SlotEntry(original, static_cast<std::int32_t>(slot));
        const TR2_SoundDetail& b = *SlotEntry(l, static_cast<std::int32_t>(slot));
        ASSERT_EQ(SampleCount(a), SampleCount(b)) << slot;
        for (int k = 0; k < SampleCount(a); ++k)
            EXPECT_TRUE(original.Samples[static_cast<std::size_t>(a.Sample + k)].Data ==
                        l.Samples[static_cast<std::size_t>(b.Sample + k)].Data)
                << slot << " sample " << k;
    }

    ASSERT_EQ(Run({"export", tr4, dir / "tr4sounds"}).status, 0);
    const fx::Bytes before = fx::ReadFile(level);
    // The layout in sounds.json is checked first; a mismatch is refused with status 1 and the
    // level stays as it was.
    r = Run({"import", level, dir / "tr4sounds"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the folder describes a TR4 level and this level is TR5"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fx::ReadFile(level) == before);
}

// Several levels at once, TR5 among them: one JSON document, and mute over each.
TEST_F(Tr5Cli, SeveralLevelsAtOnce) {
    const std::string tr4 = Write("level.tr4", fx::Build(fx::TypicalTR4()).Bytes);
    const std::string copy = Write("copy.trc", built.Bytes);
    // With several levels, --json gives one array, with each level's output under "dump" in the
    // order given.
    Result r = Run({"dump", "--json", level, tr4});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json all = Json::parse(r.out);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["dump"]["kind_name"], "TR5");
    EXPECT_EQ(all[1]["dump"]["kind_name"], "TR4");

    r = Run({"mute", level, copy, tr4});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& path : {level, copy, tr4}) {
        const TR2_Nivel l = Load(path);
        for (const auto& e : l.SoundDetails) EXPECT_EQ(e.Volume, 0) << path;
    }
    // Mute writes each level back in its own layout; the TR5 copy stays TR5.
    EXPECT_EQ(Load(copy).FormatKind, 5);
}

}  // namespace
