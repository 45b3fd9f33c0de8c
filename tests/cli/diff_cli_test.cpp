// quenvar-cli diff run as a program: what it says about a level and the level each editing
// command made of it, its JSON, and its exit status (0 the same, 1 different, 2 an error).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_harness.h"
#include "fixtures/fixtures.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

// Fixture for the diff tests: `a` is the level each case starts from, `b` is the path the edits
// are written to, and `wav` is one sound file that every add and replace uses.
class Diff : public Cli {
  protected:
    // TypicalTR4: slot 0 (LARA_FEET) has sample 0, slot 1 (LARA_CLIMB2) samples 1-3, slot 5
    // sample 4, slot 369 sample 5; record 4 (sample 6) is no slot's.
    const fx::Spec spec = fx::TypicalTR4();
    const std::string a = Level(spec, "a.tr4");
    const std::string b = dir / "b.tr4";
    // The expected byte counts below rebuild `fx::Wav(100, 22050, 9)` with the same arguments, so
    // they match this file's size.
    const std::string wav = Write("new.wav", fx::Wav(100, 22050, 9));

    // The overwrite option is needed because `b` already exists after the first case; each case
    // then edits an exact copy of `a`.
    void Fresh() { fs::copy_file(a, b, fs::copy_options::overwrite_existing); }
};

// Each editing command makes b from a; diff a b names what it changed and nothing else.
TEST_F(Diff, ShowsWhatEachEditingCommandChanged) {
    // The export is done once, from `a`, before any case runs. Only the import case reads it, and
    // it applies the edited `sounds.json` to a fresh `b`.
    ASSERT_EQ(Run({"export", a, dir / "sounds"}).status, 0);
    {
        std::ifstream in(dir / "sounds/sounds.json");
        Json j = Json::parse(in);
        // Raising index 1 to 60 % is what the import case expects to see as slot 1 going from 128
        // to 153, since 60 % of 255 is 153.
        j["slots"][1]["volume_percent"] = 60;
        std::ofstream(dir / "sounds/sounds.json") << j.dump(2);
    }
    // Byte counts are computed, not written out, so the expected lines follow the fixture's sample
    // sizes.
    const std::string size1 = std::to_string(spec.Samples[1].size()),
                      size2 = std::to_string(spec.Samples[2].size()),
                      sizeNew = std::to_string(fx::Wav(100, 22050, 9).size());
    struct Case {
        std::vector<std::string> edit;
        std::vector<std::string> lines;  // each found in the output, in this order
        std::vector<std::string> absent;
    };
    // The shown percent is the raw value out of 255: 200 shows as 78 % and 128 as 50 %. In the
    // copy case, `a` already holds samples 0 to 6, so the copied sample becomes sample 7.
    const Case cases[] = {
        {{"set", b, "0", "--volume", "50", "--loop"},
         {"slot 0 LARA_FEET: changed\n  volume 78 % → 50 % (200 → 128)\n  mode normal → wait (0 → "
          "1)\n"},
         {"slot 1"}},
        {{"set", b, "1", "--pitch-shift", "-20"},
         {"slot 1 LARA_CLIMB2: changed\n  speed (pitch) x1.09 → x0.84 (12 → -20)\n"},
         {"slot 0"}},
        {{"mute", b},
         {"slot 0 LARA_FEET: changed\n  volume 78 % → 0 % (200 → 0)\n", "slot 369 ",
          "  volume 25 % → 0 % (64 → 0)\n",
          "records no slot uses: 1 → 1; samples no record uses: 0 → 0; they differ\n"},
         {}},
        // The samples behind the new one move up: slots 5 and 369 still sound the same.
        {{"add", b, "1", wav},
         {"slot 1 LARA_CLIMB2: changed\n  sample added at place 3: sample 4 (" + sizeNew +
          " bytes)\n"},
         {"slot 5", "slot 369", "records no slot uses"}},
        {{"replace", b, "2", wav},
         {"slot 1 LARA_CLIMB2: changed\n  sample at place 1 changed: sample 2 (" + size2 +
          " bytes) → sample 2 (" + sizeNew + " bytes)\n"},
         {"slot 5"}},
        {{"remove", b, "1", "1"},
         {"slot 1 LARA_CLIMB2: changed\n  sample removed from place 0: sample 1 (" + size1 +
          " bytes)\n"},
         {"slot 5", "slot 369"}},
        {{"copy", a, "0", b, "--to", "40", "--as-is"},
         {"slot 40 ",
          ": added\n  volume 78 % (200), chance 100 % (255), range in blocks 11 (10), speed "
          "(pitch) x1.00 (0), mode normal (0), random volume (Variable) off, random pitch "
          "(Pitch) off, no panning off, other flag bits 0x0000\n  sample added at place 0: "
          "sample 7 ("},
         {"slot 0"}},
        {{"import", b, dir / "sounds"},
         {"slot 1 LARA_CLIMB2: changed\n  volume 50 % → 60 % (128 → 153)\n"},
         {"slot 0", "slot 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit[0]);
        // Without this, edits would pile up from one case to the next and each diff would show
        // earlier cases' changes too.
        Fresh();
        const Result edit = Run(c.edit);
        ASSERT_EQ(edit.status, 0) << edit.err;
        const Result r = Run({"diff", a, b});
        EXPECT_EQ(r.status, 1) << r.err;
        // `rfind` with position 0 can only match at the start, so this checks that the output
        // begins with both headers.
        EXPECT_EQ(
            r.out.rfind("--- " + a + " (TR4, 370 slots)\n+++ " + b + " (TR4, 370 slots)\n", 0), 0u)
            << r.out;
        // `at` moves past each match, so the expected lines must appear in order. After a miss it
        // stays put, and later lines are still looked for.
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = r.out.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\nin\n" << r.out;
            if (found != std::string::npos) at = found + line.size();
        }
        // Absent texts are searched for in the whole output, not from `at`.
        for (const std::string& text : c.absent)
            EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\nin\n" << r.out;
        // None of the editing commands may touch level data outside the sound set.
        EXPECT_NE(r.out.find("outside the sound set: byte-identical"), std::string::npos);
    }
}

// A resave must diff as identical, and the whole output is compared exactly, with status 0.
TEST_F(Diff, ALevelAndItsResaveAreTheSame) {
    ASSERT_EQ(Run({"resave", a, b}).status, 0);
    const Result r = Run({"diff", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "--- " + a + " (TR4, 370 slots)\n+++ " + b +
                         " (TR4, 370 slots)\noutside the sound set: byte-identical (compressed "
                         "parts compared decompressed)\nthe sound sets are the same\n");
    // Other level data around the same sounds: still the same sound sets.
    fx::Spec other = spec;
    // A different seed changes the level data around the same sound set. The status stays 0
    // because it depends only on the sound sets, while the outside line reports a difference.
    other.Seed = 9;
    const Result outside = Run({"diff", a, Level(other, "other.tr4")});
    EXPECT_EQ(outside.status, 0) << outside.err;
    EXPECT_NE(outside.out.find("outside the sound set: different"), std::string::npos)
        << outside.out;
}

// Two edits on one `b` give exactly two slot objects. Slot 1 held samples 1 to 3 at places 0 to 2,
// so the added sample goes to place 3 as sample 4.
TEST_F(Diff, JsonGivesOneObjectPerSlotThatDiffers) {
    Fresh();
    ASSERT_EQ(Run({"set", b, "0", "--volume", "50"}).status, 0);
    ASSERT_EQ(Run({"add", b, "1", wav}).status, 0);
    const Result r = Run({"diff", a, b, "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["a"], a);
    EXPECT_EQ(j["b"], b);
    EXPECT_EQ(j["layout_a"], "TR4");
    EXPECT_EQ(j["slots_b"], 370);
    EXPECT_EQ(j["equal"], false);
    EXPECT_EQ(j["outside_sound_set"], "identical");
    EXPECT_EQ(j["unused"]["differ"], false);
    ASSERT_EQ(j["slots"].size(), 2u);
    EXPECT_EQ(j["slots"][0], (Json{{"slot", 0},
                                   {"name", "LARA_FEET"},
                                   {"change", "changed"},
                                   {"fields",
                                    {{{"field", "volume"},
                                      {"old", 200},
                                      {"new", 128},
                                      {"old_shown", "78 %"},
                                      {"new_shown", "50 %"}}}},
                                   {"samples", Json::array()},
                                   {"now_shared_with", Json::array()},
                                   {"no_longer_shared_with", Json::array()}}));
    const Json& added = j["slots"][1]["samples"][0];
    EXPECT_EQ(added["change"], "added");
    // An addition has no old place, so that key is null rather than missing.
    EXPECT_EQ(added["old_place"], nullptr);
    EXPECT_EQ(added["new_place"], 3);
    EXPECT_EQ(added["new_sample"], 4);
    EXPECT_EQ(added["new_bytes"], fx::Wav(100, 22050, 9).size());
}

// Exit status 0 means the sound sets are the same, 1 that they differ, and 2 an error.
TEST_F(Diff, ExitStatusSaysSameDifferentOrError) {
    Fresh();
    ASSERT_EQ(Run({"mute", b}).status, 0);
    const std::string junk = Write("junk.tr4", fx::Bytes(100, 7));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"diff", a, a}, 0, ""},
        {{"diff", a, b}, 1, ""},
        {{"diff", a, b, "--json"}, 1, ""},
        {{"diff", a, dir / "missing.tr4"}, 2, "missing.tr4: File not found"},
        {{"diff", junk, a}, 2, "junk.tr4: refused"},
        {{"diff", a}, 2, "B is required"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.size() << r.err;
        // An empty expected text is found in any error output, so the cases with "" check only the
        // status.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Output that cannot be written is an error, not "they differ".
    const Result full = RunProgram(QUENVAR_CLI, {"diff", a, a}, dir, {}, "", "/dev/full");
    EXPECT_EQ(full.status, 2);
}

TEST_F(Diff, LevelsOfOtherLayoutsAreComparedByMeaning) {
    // A TR4 and a TR5 level with the same sound in slot 3, and one more slot in the TR5.
    fx::Spec tr4;
    // Every slot but 3 has no record, so both levels hold a single sound.
    tr4.SoundMap.assign(370, -1);
    tr4.SoundMap[3] = 0;
    tr4.Details = {{0, 128, 8, 255, 0, 1 << 2}};
    tr4.Samples = {fx::Wav(40, 22050, 3)};
    fx::Spec tr5 = tr4;
    tr5.Kind = 5;
    // The 80 extra TR5 slots have no record, so they add no difference.
    tr5.SoundMap.resize(450, -1);
    // The layouts differ, yet one sound in slot 3 on both sides counts as the same.
    const Result same = Run({"diff", Level(tr4, "a4.tr4"), Level(tr5, "a5.trc")});
    EXPECT_EQ(same.status, 0) << same.err << same.out;
    EXPECT_NE(same.out.find("+++ " + dir / "a5.trc" +
                            " (TR5, 450 slots)\nnote: the levels have "
                            "different layouts (TR4, TR5): fields are "
                            "compared by what they mean, samples by "
                            "content\n"),
              std::string::npos)
        << same.out;
    EXPECT_NE(same.out.find("outside the sound set: not compared (other layout)"),
              std::string::npos);
    // Slot 400 now points at the same record as slot 3. That makes it an added slot that shares a
    // record.
    tr5.SoundMap[400] = 0;
    const Result more = Run({"diff", dir / "a4.tr4", Level(tr5, "b5.trc")});
    EXPECT_EQ(more.status, 1);
    EXPECT_NE(more.out.find("slot 400 "), std::string::npos) << more.out;
    EXPECT_NE(more.out.find(": added\n"), std::string::npos) << more.out;
    EXPECT_NE(more.out.find("  now shares its record with slot 3\n"), std::string::npos);
}

}  // namespace
