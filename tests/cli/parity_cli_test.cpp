// quenvar-cli's remove, set --pitch-shift, slot lists for set and --dry-run, run as a
// program on levels the fixtures build: the levels they write, their lines, their refusals
// and what they leave unchanged byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using namespace clitest;

struct Refused {
    std::vector<std::string> args;  // "L" stands for the level
    int status;
    std::string message;
};

// Fixture for the tests below; ExpectRefusals is the shared check for commands that must fail
// without touching the level.
class Parity : public Cli {
  protected:
    // Runs each refusal on the level and checks that it left it byte for byte.
    void ExpectRefusals(const std::string& level, const std::vector<Refused>& cases) {
        // Taken once before any case, so each refusal is compared with the untouched level, not
        // with what the case before it left.
        const fx::Bytes before = fx::ReadFile(level);
        for (const Refused& c : cases) {
            std::vector<std::string> args;
            // Only a whole argument equal to "L" is swapped for the path; a path that merely
            // contains L is passed as it is.
            for (const std::string& a : c.args) args.push_back(a == "L" ? level : a);
            const Result r = Run(args);
            EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            // A refusal prints nothing on stdout: no partial listing and no "wrote" line.
            EXPECT_EQ(r.out, "") << c.message;
            EXPECT_TRUE(fx::ReadFile(level) == before) << c.message;
        }
        // The first remove refusal names -o out.tr4; a refused run must not create that file
        // either, not even empty.
        EXPECT_EQ(dir.Entries().count("out.tr4"), 0u);
    }
};

// TypicalTR4: slot 0 has sample 0, slot 1 samples 1-3 (record 1), slot 5 sample 4, slot
// 369 sample 5; record 4 (sample 6) is no slot's.
TEST_F(Parity, RemoveTakesOneSampleOutOfASlot) {
    // expect turns a copy of the input spec into the spec the written level must equal; line is
    // the text stdout must start with.
    struct Case {
        const char* name;
        fx::Spec level;
        std::vector<std::string> args;  // after LEVEL
        std::function<void(fx::Spec&)> expect;
        std::string line;
    };
    const fx::Spec typical = fx::TypicalTR4();
    fx::Spec shared = typical;
    // Slots 1 and 6 now name the same record. Removing a sample through slot 1 must then leave
    // slot 6's sound whole.
    shared.SoundMap[6] = 1;  // slot 6 shares record 1 with slot 1
    fx::Spec tr1;
    tr1.Kind = 1;
    tr1.SoundMap.assign(256, -1);
    tr1.SoundMap[2] = 0, tr1.SoundMap[7] = 1;
    // The sample count of a record sits in Flags from bit 2 up. The expectations below lower 2 <<
    // 2 to 1 << 2 when one sample goes. Record 0 holds samples 0 and 1; record 1 holds sample 2.
    tr1.Details = {{0, 0x00, 0x40, 0xFF, 0x7F, (2 << 2) | FlagLoop}, {2, 1, 2, 3, 4, 1 << 2}};
    tr1.Samples = {fx::Wav8(21, 22050, 1), fx::Wav8(34, 22050, 2), fx::Wav8(9, 22050, 3)};
    // Drops sample i from the spec's sample list. The samples behind it move down one index, just
    // as they do in the level.
    const auto without = [](fx::Spec& s, std::size_t i) {
        s.Samples.erase(s.Samples.begin() + std::ptrdiff_t(i));
    };
    const Case cases[] = {
        {"a middle sample",
         typical,
         {"1", "2"},
         [&](fx::Spec& s) {
             // Sample 2 leaves the level and record 1 drops from three samples to two. Every
             // record that starts past index 2 starts one lower: record 2 goes from sample 4 to 3,
             // record 3 from 5 to 4, and the unused record 4 from 6 to 5.
             without(s, 2);
             s.Details[1].Flags = (2 << 2) | FlagLoop;
             s.Details[2].Sample = 3, s.Details[3].Sample = 4, s.Details[4].Sample = 5;
         },
         "slot 1: sample 2 removed (it left the level; the samples behind it are renumbered)"},
        {"the first sample",
         typical,
         {"1", "1"},
         [&](fx::Spec& s) {
             // Record 1 still starts at index 1, which now holds the old sample 2, so its Sample
             // field stays. Only the count and the later records change.
             without(s, 1);
             s.Details[1].Flags = (2 << 2) | FlagLoop;
             s.Details[2].Sample = 3, s.Details[3].Sample = 4, s.Details[4].Sample = 5;
         },
         "slot 1: sample 1 removed (it left the level;"},
        {"from a shared record",
         shared,
         {"1", "3"},
         [&](fx::Spec& s) {
             // With the record shared, no sample is erased. Slot 1 gets a copy of record 1
             // appended as record 5, one sample shorter. It still starts at sample 1, because
             // sample 3 was the last of the three.
             s.SoundMap[1] = 5;
             s.Details.push_back(s.Details[1]);
             s.Details[5].Flags = (2 << 2) | FlagLoop;
         },
         "slot 1: sample 3 removed from the slot (it stays in the level for the records that "
         "use it); slot 6 keeps the shared record, slot 1 has record 5 of its own"},
        {"from a TR1 level",
         tr1,
         {"2", "0"},
         [&](fx::Spec& s) {
             // The TR1 case follows the same renumbering. Record 0 keeps start 0 with one sample
             // left, and record 1 moves from sample 2 to sample 1.
             without(s, 0);
             s.Details[0].Flags = (1 << 2) | FlagLoop;
             s.Details[1].Sample = 1;
         },
         "slot 2: sample 0 removed (it left the level;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TR1 levels are written as .phd; the builder is given a name that matches the kind.
        const std::string level = Level(c.level, c.level.Kind == 1 ? "level.phd" : "level.tr4");
        const fx::Bytes before = fx::ReadFile(level);
        const std::string out = dir / "out.level";
        std::vector<std::string> args{"remove", level};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", out});
        const Result r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // rfind with position 0 tests that stdout begins with the expected line; the rest of the
        // line may go on.
        EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\nwrote " + out + "\n"), std::string::npos) << r.out;
        fx::Spec expected = c.level;
        c.expect(expected);
        ExpectLevel(out, expected, dir);
        // The input level is unchanged because the result went to -o.
        EXPECT_TRUE(fx::ReadFile(level) == before);
    }
}

// Status 1 is used for requests the level cannot satisfy; status 2 is used for a missing argument,
// as with SAMPLE.
TEST_F(Parity, RemoveRefusesAndWritesNothing) {
    ExpectRefusals(
        Level(fx::TypicalTR4()),
        {
            {{"remove", "L", "0", "0", "-o", dir / "out.tr4"},
             1,
             "The only sample of slot 0 cannot be removed"},
            {{"remove", "L", "1", "4"}, 1, "sample 4 is not one of slot 1's samples (1-3)"},
            {{"remove", "L", "1", "0"}, 1, "sample 0 is not one of slot 1's samples"},
            {{"remove", "L", "2", "0"}, 1, "slot 2 is empty (vacio)"},
            {{"remove", "L", "370", "0"}, 1, "slot 370 does not exist in this level (0 to 369)"},
            {{"remove", "L", "1"}, 2, "SAMPLE is required"},
        });
}

// The pitch byte holds the shift as a signed byte in two's complement. For example, -20 is stored
// as 256 - 20 = 236 = 0xEC, and -128 as 0x80. 128 and -129 fall outside -128..127 and are refused
// with status 2, as is any kind without a pitch byte.
TEST_F(Parity, PitchShiftSetsThePitchByteWhereTheLayoutHasOne) {
    struct Case {
        int kind;
        std::string value;
        int status;
        std::uint8_t stored;  // the pitch byte written
        std::string message;  // of a refusal
    };
    const Case cases[] = {
        {3, "-20", 0, 0xEC, ""},
        {4, "127", 0, 0x7F, ""},
        {5, "-128", 0, 0x80, ""},
        {4, "0", 0, 0x00, ""},
        {4, "128", 2, 0, "--pitch-shift"},
        {4, "-129", 2, 0, "--pitch-shift"},
        {1, "5", 2, 0, "--pitch-shift: TR1 levels have no pitch byte"},
        {2, "-5", 2, 0, "--pitch-shift: TR2 levels have no pitch byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.value);
        fx::Spec spec;
        spec.Kind = c.kind;
        // TR1 maps have 256 slots; the other kinds here have 370.
        spec.SoundMap.assign(c.kind == 1 ? 256 : 370, -1);
        spec.SoundMap[3] = 0;
        spec.Details = {{0, 10, 20, 30, 9, (1 << 2) | FlagPitch}};
        // Only kinds 1 and 4 and up get a sample embedded in the spec; kinds 2 and 3 are built
        // with none.
        if (c.kind == 1) spec.Samples = {fx::Wav8()};
        if (c.kind >= 4) spec.Samples = {fx::Wav()};
        const std::string level = Level(spec);
        const fx::Bytes before = fx::ReadFile(level);
        // Both options are given together: the byte is written and the flag is cleared in one run.
        const Result r = Run({"set", level, "3", "--pitch-shift=" + c.value, "--no-pitch"});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_TRUE(fx::ReadFile(level) == before);
            continue;
        }
        fx::Spec expected = spec;
        expected.Details[0].Pitch = c.stored;
        expected.Details[0].Flags = 1 << 2;  // --no-pitch still clears the flag bit
        ExpectLevel(level, expected, dir);
    }
}

// Slots 0, 1, 5 and 369 have sound in TypicalTR4. Slots 2-4 are empty and slot 6 is made to share
// slot 5's record. The list therefore changes records 0-3 and reaches slot 6 only through the
// shared record.
TEST_F(Parity, SetChangesEveryListedSlotWithSoundAndNamesTheEmptyOnes) {
    fx::Spec spec = fx::TypicalTR4();
    spec.SoundMap[6] = 2;  // slot 6 shares slot 5's record 2
    const std::string level = Level(spec);
    const Result r = Run({"set", level, "0-5,369", "--volume", "50", "--pitch-shift", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    fx::Spec expected = spec;
    for (int e : {0, 1, 2, 3}) {
        // 50 % is stored as volume byte 128.
        expected.Details[std::size_t(e)].Volume = 128;
        expected.Details[std::size_t(e)].Pitch = 3;
    }
    ExpectLevel(level, expected, dir);  // record 4, which no slot names, stays
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The seven lines are one per changed listed slot, two notes and the wrote line.
    ASSERT_EQ(lines.size(), 7u) << r.out;
    // Slot numbers are right-aligned to three characters at the start of each line.
    const char* const slots[] = {"  0", "  1", "  5", "369"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].substr(0, 3), slots[i]);
        EXPECT_NE(lines[i].find("vol  50%"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[4], "note: slots 2-4 are empty (vacio) and left as they are");
    EXPECT_EQ(lines[5], "note: slot 6 shares a changed record and changes too");
    EXPECT_EQ(lines[6], "wrote " + level);

    // The refusals leave the level as it was: a list with no slot with sound, a slot
    // outside the map, and lists that are no lists.
    ExpectRefusals(
        level, {
                   {{"set", "L", "2-4", "--loop"}, 1, "none of the listed slots has sound"},
                   {{"set", "L", "2", "--loop"}, 1, "slot 2 is empty (vacio)"},
                   {{"set", "L", "0,370", "--loop"}, 1, "slot 370 does not exist in this level"},
                   {{"set", "L", "5-3", "--loop"}, 2, "SLOT: the range 5-3 runs backwards"},
                   {{"set", "L", "1,0-2", "--loop"}, 2, "SLOT: slot 1 is listed twice"},
                   {{"set", "L", "1,,2", "--loop"}, 2, "SLOT: an empty item"},
                   {{"set", "L", "0-70000", "--loop"}, 2, "70000 is not a slot (0 to 65535)"},
                   {{"set", "L", "1,x", "--loop"}, 2, "SLOT: x is not a slot number (in 1,x)"},
               });
}

// Every command that writes a level, with --dry-run: the same lines as the real run (but
// "would write"), and not a byte written anywhere.
TEST_F(Parity, DryRunPrintsTheSameLinesAndWritesNothing) {
    const fx::Spec spec = fx::TypicalTR4();
    // original is a pristine copy that every command run starts from. source is a separate level
    // used as the copy source.
    const std::string original = Write("original.tr4", fx::Build(spec).Bytes);
    const std::string source = Level(spec, "source.tr4");
    const std::string wav = Write("new.wav", fx::Wav(100, 22050, 9));
    // A folder whose sounds.json gives slot 0 another volume.
    ASSERT_EQ(Run({"export", original, dir / "sounds"}).status, 0);
    {
        std::ifstream in(dir / "sounds/sounds.json");
        Json j = Json::parse(in);
        j["slots"][0]["volume_percent"] = 10;
        std::ofstream(dir / "sounds/sounds.json") << j.dump(2);
    }
    const std::string level = dir / "level.tr4", second = dir / "second.tr4", out = dir / "out.tr4",
                      folder = dir / "into";
    std::filesystem::create_directory(folder);
    const std::vector<std::vector<std::string>> commands = {
        {"add", level, "1", wav},
        {"add", level, "40", wav, "-o", out},
        {"replace", level, "2", wav},
        {"remove", level, "1", "2"},
        {"set", level, "0-5", "--volume", "40"},
        {"set", level, second, "1", "--loop", "-o", folder},
        {"mute", level},
        {"resave", level, out},
        {"resave", level, second, "--into", folder},
        {"copy", source, "0,1", level, "--to", "10,11", "--as-is"},
        {"import", level, dir / "sounds"},
    };
    for (const auto& command : commands) {
        std::string shown;
        for (const std::string& a : command) shown += a + " ";
        SCOPED_TRACE(shown);
        // Both targets are reset before each command, because the previous real run changed them.
        std::filesystem::copy_file(original, level,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(original, second,
                                   std::filesystem::copy_options::overwrite_existing);
        // Snapshot of the directory so the dry run can be shown to create no file at all.
        const std::set<std::string> entries = dir.Entries();
        std::vector<std::string> dry = command;
        dry.push_back("--dry-run");
        const Result d = Run(dry);
        ASSERT_EQ(d.status, 0) << d.err;
        EXPECT_TRUE(fx::ReadFile(level) == fx::ReadFile(original));
        EXPECT_TRUE(fx::ReadFile(second) == fx::ReadFile(original));
        EXPECT_EQ(dir.Entries(), entries);
        // The folder was emptied at the end of the previous command, so any file in it now came
        // from this dry run.
        EXPECT_TRUE(std::filesystem::is_empty(folder));

        const Result real = Run(command);
        ASSERT_EQ(real.status, 0) << real.err;
        // Each "would write X (dry run: nothing written)" in the dry output is rewritten as "wrote
        // X". The dry output must then equal the real output exactly. For example, "would write
        // /t/level.tr4 (dry run: nothing written)" becomes "wrote /t/level.tr4".
        std::string said = d.out;
        const std::string would = "would write ", nothing = " (dry run: nothing written)";
        for (std::size_t at; (at = said.find(would)) != std::string::npos;) {
            const std::size_t end = said.find(nothing, at);
            // A "would write" without its closing suffix fails the test here, rather than
            // searching past the end.
            ASSERT_NE(end, std::string::npos) << said;
            said = said.substr(0, at) + "wrote " +
                   said.substr(at + would.size(), end - at - would.size()) +
                   said.substr(end + nothing.size());
        }
        EXPECT_EQ(said, real.out);
        EXPECT_NE(real.out.find("wrote "), std::string::npos);
        // The real run did write: the dry run had something to leave undone.
        const bool wroteLevel = command[0] != "resave" &&
                                std::find(command.begin(), command.end(), "-o") == command.end();
        if (wroteLevel) {
            EXPECT_FALSE(fx::ReadFile(level) == fx::ReadFile(original));
        }
        // Outputs are removed so the next command's Entries and is_empty checks start from the
        // same state.
        for (const auto& e : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(e.path());
        std::filesystem::remove(out);
    }
}

}  // namespace
