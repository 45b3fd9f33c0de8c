// quenvar-cli's copy, export and import run as a program on level files built by the
// fixtures: the levels they write, the folders, their messages and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using clitest::Result;
using clitest::Text;

// Runs the program named by QUENVAR_CLI with the given arguments, giving it the test's temporary
// folder and adding each variable of env to its environment. Every test below goes through this
// function or through the fixture's two wrappers.
Result RunCli(const std::vector<std::string>& args, const fx::TempDir& dir,
              const std::map<std::string, std::string>& env = {}) {
    return clitest::RunProgram(QUENVAR_CLI, args, dir, env);
}

using clitest::ExpectLevel;
using clitest::LoadForCompare;

// A 16-bit tone at 22050 Hz, the rate the refusal messages below give for the TR4 levels' own
// samples. So a Tone sample never needs --convert in those levels; only its length and seed vary.
fx::Bytes Tone(int frames, std::uint8_t seed) {
    return fx::Wav(frames, 22050, seed);
}

// Fixture for every test in this file. gtest builds a new one for each test, so each test has a
// dir of its own, which Level fills with fixture levels and which every run is given.
class Transfer : public ::testing::Test {
  protected:
    // The folder all of a test's levels, exports and outputs go into, unless a test makes a
    // separate game folder for MAIN.SFX.
    fx::TempDir dir;
    Result Run(const std::vector<std::string>& args) { return RunCli(args, dir); }
    // The program as a Spanish environment runs it: its messages and the core's in Spanish.
    Result RunInSpanish(const std::vector<std::string>& args) {
        // Only LC_ALL differs from Run, so the Spanish texts the cases look for come from the
        // locale alone; the same arguments given to Run give the English ones.
        return RunCli(args, dir, {{"LC_ALL", "es_ES.UTF-8"}});
    }
    // Writes the bytes fx::Build makes of spec to the file name inside dir and returns the full
    // path, which the runs then take as an argument.
    std::string Level(const fx::Spec& spec, const std::string& name) {
        const std::string path = dir / name;
        fx::WriteFile(path, fx::Build(spec).Bytes);
        return path;
    }

    // The source: a TR4 level with a 500-slot map (an extension block says so).
    static fx::Spec Source() {
        // Slot 3 uses record 0 (two samples, 0 and 1) and slot 450 uses record 1 (one sample, 2);
        // every other slot holds -1, no sound. Slot 450 lies past Target's 370 slots, so a copy
        // from it needs --to.
        fx::Spec s;
        s.SoundMap.assign(500, -1);
        s.SoundMap[3] = 0;
        s.SoundMap[450] = 1;
        // The sample count sits in the flags shifted left by two: (2 << 2) is two samples,
        // starting at the record's first field. Record 0 also carries 0x0100 and 0x0800, so a copy
        // must bring back every flag bit, not only the known ones.
        s.Details = {{0, 200, 10, 150, 7, (2 << 2) | FlagLoop | 0x0100 | 0x0800},
                     {2, 33, 44, 55, 66, (1 << 2) | FlagPitch}};
        // Three tones of different lengths (40, 50 and 60 frames), so a sample put in the wrong
        // place cannot compare equal to the one expected there.
        s.Samples = {Tone(40, 101), Tone(50, 102), Tone(60, 103)};
        // The 500-slot map rests on this block together with SoundMapLength; the refusal of slot
        // 500 below reports the range 0 to 499 they give.
        s.ExtensionBlock = fx::NgBlock(2);
        s.SoundMapLength = 500;
        return s;
    }
    // The target: a 370-slot TR4 level in which records 2 and 3 share sample 5 and
    // record 1 alone uses samples 2 and 3.
    static fx::Spec Target() {
        fx::Spec s;
        s.SoundMap.assign(370, -1);
        // Slots 0, 1, 5, 6 and 7 use records 0 to 4 in that order, so any record a copy adds to
        // this level is number 5.
        s.SoundMap[0] = 0, s.SoundMap[1] = 1, s.SoundMap[5] = 2, s.SoundMap[6] = 3;
        s.SoundMap[7] = 4;
        // Records 0 to 3 have two samples each, starting at 0, 2, 4 and 5, and record 4 has one,
        // at 7. That gives samples 0-1, 2-3, 4-5, 5-6 and 7: sample 5 is in both records 2 and 3,
        // and sample 7 ends the list of eight.
        s.Details = {{0, 10, 1, 11, 0, 2 << 2},
                     {2, 20, 2, 22, 0, 2 << 2},
                     {4, 30, 3, 33, 0, 2 << 2},
                     {5, 40, 4, 44, 0, 2 << 2},
                     {7, 50, 5, 55, 0, 1 << 2}};
        // Eight tones of 30 to 37 frames, with seeds 1 to 8, one for each sample number 0 to 7.
        for (int i = 0; i < 8; ++i) s.Samples.push_back(Tone(30 + i, std::uint8_t(i + 1)));
        return s;
    }
};

TEST_F(Transfer, CopyIntoAnEmptySlotAddsARecordAndSamplesAtTheEnd) {
    const fx::Spec src = Source(), dst = Target();
    const std::string a = Level(src, "a.tr4"), b = Level(dst, "b.tr4");
    // Both inputs are read now, so the end of the first part can check that -o left each of them
    // byte for byte as it was.
    const fx::Bytes srcBefore = fx::ReadFile(a), dstBefore = fx::ReadFile(b);
    const std::string out = dir / "out.tr4";

    // Slot 3 of the source is record 0, with samples 0 and 1. Slot 20 of the target is empty, so
    // the copy becomes record 5, after the target's records 0 to 4, and its two samples follow the
    // target's eight, as samples 8 and 9.
    Result r = Run({"copy", a, "3", b, "--to", "20", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 3 of " + a + " -> slot 20 of " + b +
                         ": new record 5, samples 8-9 added\nwrote " + out + "\n");
    // The expected level is the target with the copied record appended. Only the record's Sample
    // field changes, from 0 to 8; ExpectLevel compares this with what out holds.
    fx::Spec expected = dst;
    expected.SoundMap[20] = 5;
    expected.Details.push_back(src.Details[0]);  // every byte and flag bit as it was
    expected.Details.back().Sample = 8;
    expected.Samples.push_back(src.Samples[0]);
    expected.Samples.push_back(src.Samples[1]);
    ExpectLevel(out, expected, dir);
    // -o writes only out; neither level named on the command line changes.
    EXPECT_TRUE(fx::ReadFile(a) == srcBefore);
    EXPECT_TRUE(fx::ReadFile(b) == dstBefore);

    // A slot past the target's shorter map can be the source; without --to the slot
    // number is the same in both levels.
    r = Run({"copy", a, "450", b, "--to", "369"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"copy", a, "3", b});
    ASSERT_EQ(r.status, 0) << r.err;
    // expected starts from the target again, because the first copy went only to out and never
    // into b.
    expected = dst;
    // Slot 369 is the last of the target's slots, 0 to 369; without --to, slot 3 keeps its number,
    // 3.
    expected.SoundMap[369] = 5, expected.SoundMap[3] = 6;
    expected.Details.push_back(src.Details[1]);
    expected.Details.back().Sample = 8;
    expected.Details.push_back(src.Details[0]);
    expected.Details.back().Sample = 9;
    // The sample order in b is the target's eight samples, then source sample 2 from the first
    // run, then source samples 0 and 1 from the second.
    expected.Samples.insert(expected.Samples.end(),
                            {src.Samples[2], src.Samples[0], src.Samples[1]});
    ExpectLevel(b, expected, dir);
}

TEST_F(Transfer, CopyOverASlotWithSoundReplacesItsRecordInPlace) {
    const fx::Spec src = Source(), dst = Target();
    const std::string a = Level(src, "a.tr4"), b = Level(dst, "b.tr4");

    // Slot 5's samples are 4 (its own) and 5 (record 3's too): 4 goes, 5 stays, and the
    // copies go in where slot 5's samples began.
    Result r = Run({"copy", a, "3", b, "--to", "5", "-o", dir / "shared.tr4"});
    // The copy replaces record 2 (slot 5, samples 4 and 5). Sample 4 is its own and is removed;
    // sample 5 also belongs to record 3 and stays. The two copies go in at 4, so the level has 8 -
    // 1 + 2 = 9 samples.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": record 2 replaced in place, samples 4-5 added; 1 old sample removed "
                         "(later samples renumbered); 1 old sample kept (other records use them)"),
              std::string::npos)
        << r.out;
    fx::Spec expected = dst;
    // Record 2 becomes the source's record 0 in the same place, with its Sample set to 4, where
    // the two copies start.
    expected.Details[2] = src.Details[0];
    expected.Details[2].Sample = 4;
    // The kept sample 5 now sits at 6, after the two copies, so record 3 still plays its old
    // samples 5 and 6, now 6 and 7. Record 4's single sample moves from 7 to 8 by the same
    // one-place shift.
    expected.Details[3].Sample = 6;  // still samples 5 and 6 of before
    expected.Details[4].Sample = 8;
    // Old sample 4 is gone, and the two source samples take indexes 4 and 5, ahead of the kept
    // sample.
    expected.Samples = {dst.Samples[0], dst.Samples[1], dst.Samples[2],
                        dst.Samples[3], src.Samples[0], src.Samples[1],
                        dst.Samples[5], dst.Samples[6], dst.Samples[7]};
    ExpectLevel(dir / "shared.tr4", expected, dir);

    // Slot 1 alone uses samples 2 and 3: both go, the records after name theirs two lower
    // and then one higher for the one sample copied in.
    r = Run({"copy", a, "450", b, "--to", "1", "-o", dir / "own.tr4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Slot 1 is record 1, whose samples 2 and 3 no other record uses, so both are removed. Source
    // sample 2 alone goes in at 2, so every later sample moves down by 2 - 1 = 1.
    EXPECT_NE(r.out.find(": record 1 replaced in place, sample 2 added; 2 old samples removed"),
              std::string::npos)
        << r.out;
    expected = dst;
    expected.Details[1] = src.Details[1];
    expected.Details[1].Sample = 2;
    // Records 2, 3 and 4 started at 4, 5 and 7; one place lower they start at 3, 4 and 6.
    expected.Details[2].Sample = 3, expected.Details[3].Sample = 4, expected.Details[4].Sample = 6;
    // Seven samples: 8 - 2 + 1.
    expected.Samples = {dst.Samples[0], dst.Samples[1], src.Samples[2], dst.Samples[4],
                        dst.Samples[5], dst.Samples[6], dst.Samples[7]};
    ExpectLevel(dir / "own.tr4", expected, dir);
}

// TR1 samples lie back to back in one block with byte offsets: the file must come out
// exactly as the fixture lays it out.
TEST_F(Transfer, CopyBetweenTr1LevelsMovesTheEmbeddedSamples) {
    // Kind 1 is the TR1 layout, with a 256-slot map, so slot 255 below is its last slot.
    fx::Spec src;
    src.Kind = 1;
    src.SoundMap.assign(256, -1);
    src.SoundMap[2] = 0;
    // Slot 2 is the source's only slot with sound: record 0, with two samples starting at 0 and
    // FlagRadio set.
    src.Details = {{0, 0x00, 0x40, 0xFF, 0x7F, (2 << 2) | FlagRadio}};
    src.Samples = {fx::Wav8(21, 22050, 1), fx::Wav8(34, 22050, 2)};
    // The target starts as a copy of the source spec, which keeps its Kind and map size; its map,
    // records and samples are then replaced.
    fx::Spec dst = src;
    // In the target, slot 2 is empty, slot 0 is record 0 (samples 0 and 1) and slot 1 is record 1
    // (sample 2).
    dst.SoundMap[2] = -1, dst.SoundMap[0] = 0, dst.SoundMap[1] = 1;
    dst.Details = {{0, 1, 2, 3, 4, 2 << 2}, {2, 5, 6, 7, 8, 1 << 2}};
    dst.Samples = {fx::Wav8(5, 22050, 3), fx::Wav8(7, 22050, 4), fx::Wav8(9, 22050, 5)};
    const std::string a = Level(src, "a.phd"), b = Level(dst, "b.phd");

    // Slot 0's record alone owns samples 0 and 1, so the source's two samples replace them in the
    // same place. The level still has three samples, and record 1 still names sample 2.
    Result r = Run({"copy", a, "2", b, "--to", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    fx::Spec expected = dst;
    expected.Details[0] = src.Details[0];
    expected.Samples = {src.Samples[0], src.Samples[1], dst.Samples[2]};
    // The whole file is compared with fx::Build's bytes rather than through ExpectLevel, so the
    // sample block and its offsets must match the fixture's layout exactly.
    EXPECT_TRUE(fx::ReadFile(b) == fx::Build(expected).Bytes);

    // This copy runs on b as the first copy left it. Slot 255 is empty, so the copy is a new
    // record 2, whose two samples follow the three already there, at 3 and 4.
    r = Run({"copy", a, "2", b, "--to", "255"});
    ASSERT_EQ(r.status, 0) << r.err;
    expected.SoundMap[255] = 2;
    expected.Details.push_back(src.Details[0]);
    expected.Details.back().Sample = 3;
    expected.Samples.insert(expected.Samples.end(), {src.Samples[0], src.Samples[1]});
    EXPECT_TRUE(fx::ReadFile(b) == fx::Build(expected).Bytes);
}

// TR2 and TR3 samples are in the MAIN.SFX every level of a game shares: a copy between two
// levels of one game takes the images already there; a level without MAIN.SFX is refused.
TEST_F(Transfer, CopyBetweenMainSfxLevelsOfOneGame) {
    // Kinds 2 and 3 are the TR2 and TR3 layouts, whose samples are images in MAIN.SFX.
    for (int kind : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // Each kind gets its own folder, so the MAIN.SFX there is the one beside that kind's two
        // levels, and the second part can remove it.
        fx::TempDir game;
        const std::vector<fx::Bytes> images = {Tone(20, 1), Tone(25, 2), Tone(30, 3)};
        // MAIN.SFX holds three images, numbered 0 to 2 in the order given.
        fx::WriteFile(game / "MAIN.SFX", fx::MainSfx(images));
        fx::Spec src;
        src.Kind = kind;
        src.SoundMap.assign(370, -1);
        src.SoundMap[4] = 0;
        src.Details = {{1, 0x34, 0x12, 0x78, 0x56, (1 << 2) | FlagLoop | FlagVariable}};
        // SampleIndices maps the level's sample numbers to images of MAIN.SFX. Here sample 0 is
        // image 0 and sample 1 is image 2, so record 0, which starts at sample 1, plays image 2.
        src.SampleIndices = std::vector<std::uint32_t>{0, 2};
        fx::Spec dst = src;
        // The target's sound is in slot 9 instead: record 0 with two samples from 0, which the
        // indices {1, 0} make images 1 and 0.
        dst.SoundMap[4] = -1, dst.SoundMap[9] = 0;
        dst.Details = {{0, 1, 2, 3, 4, (2 << 2) | FlagPitch}};
        dst.SampleIndices = std::vector<std::uint32_t>{1, 0};
        const std::string a = game / "a.tr2", b = game / "b.tr2";
        fx::WriteFile(a, fx::Build(src).Bytes);
        fx::WriteFile(b, fx::Build(dst).Bytes);

        // Record 0 is replaced in place, and its two samples, which no other record uses, are
        // removed. The source's one sample comes in as sample 0 and names image 2, the same image
        // it named in the source.
        Result r = Run({"copy", a, "4", b, "--to", "9"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("record 0 replaced in place, sample 0 added; 2 old samples removed"),
                  std::string::npos)
            << r.out;
        fx::Spec expected = dst;
        // Field for field, this is the source's record, except that Sample is 0, where the copied
        // index now sits.
        expected.Details[0] = {0, 0x34, 0x12, 0x78, 0x56, (1 << 2) | FlagLoop | FlagVariable};
        // The level keeps a single index, which points at the image already in MAIN.SFX; the next
        // check shows that nothing is appended to MAIN.SFX.
        expected.SampleIndices = std::vector<std::uint32_t>{2};
        EXPECT_TRUE(fx::ReadFile(b) == fx::Build(expected).Bytes);
        EXPECT_TRUE(fx::ReadFile(game / "MAIN.SFX") == fx::MainSfx(images));

        // b is put back as it was before the first copy, and then MAIN.SFX is removed for the
        // refused run.
        fx::WriteFile(b, fx::Build(dst).Bytes);
        fs::remove(game / "MAIN.SFX");
        r = Run({"copy", a, "4", b});
        // Without MAIN.SFX the copy is refused with status 1, and the message ends with the folder
        // where it was looked for.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(clitest::MainSfxNotFoundInEnglish + " (in " + game.Path() + ")"),
                  std::string::npos)
            << r.err;
        // The refusal leaves b exactly as it was put back.
        EXPECT_TRUE(fx::ReadFile(b) == fx::Build(dst).Bytes);
    }
}

// A record that three slots share, in each layout: a copy onto one of the slots gives it a
// record of its own, and the other two keep the record and its samples as they were.
TEST_F(Transfer, CopyOntoASharedRecordLeavesTheOtherSlotsAsTheyWere) {
    // Kinds 1 and 4 hold their samples in the level itself; kind 2 holds them in MAIN.SFX.
    for (int kind : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        fx::TempDir game;
        // TR4 levels get 16-bit Tone samples; the other kinds get fx::Wav8 samples at the same
        // rate.
        auto wav = [kind](int frames, std::uint8_t seed) {
            return kind == 4 ? Tone(frames, seed) : fx::Wav8(frames, 22050, seed);
        };
        fx::Spec src;
        src.Kind = kind;
        // TR1 maps have 256 slots and the others 370; slot 153 exists in both.
        src.SoundMap.assign(kind == 1 ? 256 : 370, -1);
        src.SoundMap[3] = 0;
        src.Details = {{0, 0x34, 0x12, 0x78, 0x56, (1 << 2) | FlagLoop | FlagVariable}};
        fx::Spec dst = src;
        dst.SoundMap[3] = -1;
        // Slots 0, 150 and 153 share record 0 (samples 0 and 1), and slot 5 uses record 1 (sample
        // 2), so the target holds three samples.
        dst.SoundMap[0] = 0, dst.SoundMap[150] = 0, dst.SoundMap[153] = 0, dst.SoundMap[5] = 1;
        dst.Details = {{0, 1, 2, 3, 4, (2 << 2) | FlagPitch}, {2, 5, 6, 7, 8, 1 << 2}};
        if (kind == 2) {
            // For kind 2, the source's one sample is image 3 of MAIN.SFX, and the target's samples
            // 0, 1 and 2 are images 1, 2 and 0. Image 3 is the same wav(30, 9) that the other
            // kinds keep in the level.
            src.SampleIndices = std::vector<std::uint32_t>{3};
            dst.SampleIndices = std::vector<std::uint32_t>{1, 2, 0};
            fx::WriteFile(game / "MAIN.SFX",
                          fx::MainSfx({wav(20, 1), wav(25, 2), wav(28, 3), wav(30, 9)}));
        } else {
            src.Samples = {wav(30, 9)};
            dst.Samples = {wav(20, 1), wav(25, 2), wav(28, 3)};
        }
        // Only the TR4 source records a decoded size: four times the stored length, a value no
        // plain sample's length gives, so the result shows whether the copy carried it over.
        if (kind == 4) {
            // A compressed sample records a decoded size other than its length: the copy
            // keeps it.
            src.UncompressedSizes = {4 * std::uint32_t(src.Samples[0].size())};
        }
        const std::string a = game / "a.lvl", b = game / "b.lvl", out = game / "out.lvl";
        fx::WriteFile(a, fx::Build(src).Bytes);
        fx::WriteFile(b, fx::Build(dst).Bytes);
        // b's bytes at this point, to prove at the end that -o left b alone.
        const fx::Bytes before = fx::ReadFile(b);

        // Slot 150 is one of the three users of record 0, so that record is not replaced. Slot 150
        // gets a new record 2, and record 0 keeps its samples for slots 0 and 153.
        Result r = Run({"copy", a, "3", b, "--to", "150", "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        fx::Spec expected = dst;
        expected.SoundMap[150] = 2;
        expected.Details.push_back(src.Details[0]);
        const std::string head = "slot 3 of " + a + " -> slot 150 of " + b + ": ";
        const std::string kept = "; slots 0, 153 keep record 0 as it was\nwrote " + out + "\n";
        // The new record's one sample is number 3, after the target's three samples.
        expected.Details.back().Sample = 3;
        // For kind 2 only the index list grows: it gains image 3, which MAIN.SFX already holds.
        if (kind == 2)  // the image MAIN.SFX has already
            expected.SampleIndices->push_back(3);
        else
            expected.Samples.push_back(src.Samples[0]);
        EXPECT_EQ(r.out, head + "new record 2, sample 3 added" + kept);
        // Kind 4 goes through ExpectLevel, and its expected spec must list a decoded size for
        // every sample: each target sample's own length, then the size the source recorded.
        if (kind == 4) {
            for (const fx::Bytes& w : dst.Samples)
                expected.UncompressedSizes.push_back(std::uint32_t(w.size()));
            expected.UncompressedSizes.push_back(src.UncompressedSizes[0]);
            ExpectLevel(out, expected, dir);
        } else {
            // Kinds 1 and 2 are compared byte for byte with what fx::Build makes of expected.
            EXPECT_TRUE(fx::ReadFile(out) == fx::Build(expected).Bytes);
        }
        EXPECT_TRUE(fx::ReadFile(b) == before);
    }
}

TEST_F(Transfer, CopyRefusalsWriteNothing) {
    fx::Spec src = Source(), dst = Target();
    // Slot 11 gets a new record 2, whose one sample, 3, is at 11025 Hz and so not in the target's
    // 22050 Hz format.
    src.SoundMap[11] = 2;
    src.Details.push_back({3, 1, 1, 1, 1, 1 << 2});
    src.Samples.push_back(fx::Wav(64, 11025, 9));  // not the target's format
    // Sample 4, played by slot 12 below: seven bytes that are not a WAV file.
    src.Samples.push_back({'n', 'o', 't', ' ', 'W', 'A', 'V'});
    // Each of the five samples records its own length as its decoded size, except sample 3, which
    // records 1000; the --as-is copy at the end must keep that 1000.
    for (const fx::Bytes& w : src.Samples) src.UncompressedSizes.push_back(std::uint32_t(w.size()));
    src.UncompressedSizes[3] = 1000;  // the 11025 Hz sample's decoded size
    // Slot 12 uses record 3, whose one sample is the non-WAV sample 4.
    src.SoundMap[12] = 3;
    src.Details.push_back({4, 1, 1, 1, 1, 1 << 2});
    // Slot 9 of the target names record 99, far past its five records, so a copy onto slot 9 must
    // be refused.
    dst.SoundMap[9] = 99;  // names no record
    // An empty TR1 level, used only for the layout mismatch.
    fx::Spec tr1;
    tr1.Kind = 1;
    const std::string a = Level(src, "a.tr4"), b = Level(dst, "b.tr4"), c = Level(tr1, "c.phd");
    // Taken before any case runs and compared after all of them.
    const fx::Bytes before = fx::ReadFile(b);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Each case gives the arguments, the exit status and a piece of the Spanish error text. They
    // cover slot 4 empty, slot 500 past the source's 0 to 499, slot 450 missing from the target,
    // --to 9 naming record 99, TR4 into TR1, the 11025 Hz sample without --convert or --as-is, and
    // the non-WAV sample even with --convert. The two options together and a missing DST are
    // command-line errors, with status 2.
    const Case cases[] = {
        {{"copy", a, "4", b}, 1, "El slot 4 del nivel de origen está vacío"},
        {{"copy", a, "500", b},
         1,
         "El slot 500 no existe en el nivel de origen (sus slots van "
         "de 0 a 499)"},
        {{"copy", a, "450", b}, 1, "El slot 450 no existe en el nivel de destino"},
        {{"copy", a, "3", b, "--to", "9"}, 1, "apunta a la entrada de sonido 99, que no existe"},
        {{"copy", a, "3", c}, 1, "El nivel de origen es TR4 y el de destino TR1"},
        {{"copy", a, "11", b},
         1,
         "quenvar-cli: error: la muestra 0 del slot 11 del nivel de origen es 11025 Hz mono 16 "
         "bits; las muestras de este nivel son 22050 Hz mono 16 bits (con --convert se "
         "convierte, con --as-is se guarda tal como es)\n"},
        {{"copy", a, "12", b, "--convert"},
         1,
         "quenvar-cli: error: la muestra 0 del slot 12 del nivel de origen no es un archivo WAV "
         "que se pueda reproducir ("},
        {{"copy", a, "3", b, "--convert", "--as-is"}, 2, "--as-is"},
        {{"copy", a, "3"}, 2, "DST"},
    };
    // In Spanish: the core's refusals and the program's own words around them.
    for (const auto& c : cases) {
        // shown joins the arguments, so a failure says which case it was.
        std::string shown;
        for (const auto& s : c.args) shown += s + ' ';
        Result r = RunInSpanish(c.args);
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
    }
    // None of the refused runs wrote to b.
    EXPECT_TRUE(fx::ReadFile(b) == before);

    // The same sample goes in converted, or as it is.
    Result r = RunInSpanish({"copy", a, "11", b, "--convert", "-o", dir / "converted.tr4"});
    // With --convert, slot 11's 11025 Hz sample goes in, and the output names both formats. -o
    // keeps b as it was for the --as-is run that follows.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("la muestra 0 del slot 11 del nivel de origen: se convirtió de 11025 Hz "
                         "mono 16 bits a 22050 Hz mono 16 bits\n"),
              std::string::npos)
        << r.out;
    // LoadForCompare reads the written level back for field access. The new sample is the ninth,
    // index 8, after the target's eight.
    TR2_Nivel converted = LoadForCompare(dir / "converted.tr4");
    ASSERT_EQ(converted.Samples.size(), 9u);
    // 64 frames at 11025 Hz become 128 at 22050 Hz: 128 more bytes of 16-bit sound. A new
    // image records its own length as its decoded size.
    EXPECT_GE(converted.Samples[8].Data.size(), src.Samples[3].size() + 128);
    // The converted sample is a new image, so its recorded decoded size is its own length, not the
    // 1000 the source recorded.
    EXPECT_EQ(converted.Samples[8].UncompressedSize, converted.Samples[8].Data.size());
    EXPECT_EQ(converted.Samples[8].CompressedSize, converted.Samples[8].Data.size());
    // With --as-is there is no conversion: the stored image is the source's exact bytes, and the
    // recorded size of 1000 comes with it.
    r = Run({"copy", a, "11", b, "--as-is", "-o", dir / "asis.tr4"});
    ASSERT_EQ(r.status, 0) << r.err;
    TR2_Nivel asIs = LoadForCompare(dir / "asis.tr4");
    ASSERT_EQ(asIs.Samples.size(), 9u);
    EXPECT_TRUE(asIs.Samples[8].Data == Block(src.Samples[3].data(), src.Samples[3].size()));
    EXPECT_EQ(asIs.Samples[8].UncompressedSize, 1000u);
}

TEST_F(Transfer, CopyTakesListsOfSlotsInOneSave) {
    const fx::Spec src = Source(), dst = Target();
    const std::string a = Level(src, "a.tr4"), b = Level(dst, "b.tr4"), out = dir / "out.tr4";
    const fx::Bytes before = fx::ReadFile(b);

    // Each pair as copy copies one slot, the later behind the earlier.
    Result r = Run({"copy", a, "3,450", b, "--to", "20,21", "-o", out});
    // Each pair is copied as a single copy would be, in order, into the result of the pair before.
    // Slot 3 takes record 5 and samples 8 and 9, so slot 450 becomes record 6 with one sample, 10.
    // Each pair prints one line, followed by a single "wrote" line for the one save.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 3 of " + a + " -> slot 20 of " + b +
                         ": new record 5, samples 8-9 added\nslot 450 of " + a + " -> slot 21 of " +
                         b + ": new record 6, sample 10 added\nwrote " + out + "\n");
    fx::Spec expected = dst;
    expected.SoundMap[20] = 5, expected.SoundMap[21] = 6;
    expected.Details.push_back(src.Details[0]);
    expected.Details.back().Sample = 8;
    expected.Details.push_back(src.Details[1]);
    // Source record 1 starts at its sample 2; in the result its one sample is 10.
    expected.Details.back().Sample = 10;
    expected.Samples.insert(expected.Samples.end(),
                            {src.Samples[0], src.Samples[1], src.Samples[2]});
    ExpectLevel(out, expected, dir);

    // Refused as a whole: nothing written when one pair is refused, or the lists do not
    // pair up.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Slot 4 of the second pair is empty, so the whole run is refused, although slot 3 alone would
    // copy. One --to for two slots and slot 20 listed twice are list errors, with status 2.
    // Without --to, slot 450 keeps its number, which the target lacks, so that pair is refused
    // with status 1 and the message names it.
    const Case cases[] = {
        {{"copy", a, "3,4", b, "--to", "20,21"},
         1,
         "Copy of slot 4 to slot 21: Slot 4 of the source level is empty"},
        {{"copy", a, "3,450", b, "--to", "20"}, 2, "--to has 1 slot and SLOTS 2"},
        {{"copy", a, "3,450", b, "--to", "20,20"}, 2, "--to: slot 20 is listed twice"},
        {{"copy", a, "3,450", b}, 1, "Copy of slot 450 to slot 450: Slot 450 does not exist"},
    };
    for (const Case& c : cases) {
        r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refusal prints nothing on the output, so no pair reports a copy that was never saved.
        EXPECT_EQ(r.out, "");
    }
    // b is unchanged after the -o run and after every refusal.
    EXPECT_TRUE(fx::ReadFile(b) == before);
}

// export and import ---------------------------------------------------------------

// A TR4 level with a shared sample: records 1 and 2 (slots 1 and 5) both use sample 2.
fx::Spec ExportLevel() {
    // Slots 0, 1, 5 and 369 use records 0 to 3. Record 0 plays sample 0, record 1 samples 1 and 2,
    // record 2 samples 2 and 3, and record 3 sample 4: five samples, with sample 2 in two records.
    fx::Spec s;
    s.SoundMap.assign(370, -1);
    s.SoundMap[0] = 0, s.SoundMap[1] = 1, s.SoundMap[5] = 2, s.SoundMap[369] = 3;
    // The fields are, in order: first sample, volume, radius, chance, pitch and flags. The JSON of
    // slot 1 below shows this order for {1, 128, 8, 100, 12}.
    s.Details = {{0, 200, 10, 255, 3, (1 << 2) | FlagVariable},
                 {1, 128, 8, 100, 12, (2 << 2) | FlagLoop | 0x0100},
                 {2, 255, 20, 50, 0, (2 << 2) | FlagPitch | FlagRadio},
                 {4, 64, 5, 0, 3, (1 << 2)}};
    // Tones of 40, 48, 56, 64 and 72 frames, one for each sample.
    for (int i = 0; i < 5; ++i) s.Samples.push_back(Tone(40 + 8 * i, std::uint8_t(i + 1)));
    return s;
}

Json ReadJson(const std::string& path) {
    std::ifstream f(path);
    // Parses the whole file as ordered JSON, so the edits below and WriteJson keep the key order
    // the export wrote.
    return Json::parse(f);
}

void WriteJson(const std::string& path, const Json& j) {
    // Writes j to the file indented by two spaces, with a closing newline.
    std::ofstream(path) << j.dump(2) << '\n';
}

TEST_F(Transfer, ExportWritesTheJsonAndEverySampleOfEverySlot) {
    const fx::Spec spec = ExportLevel();
    const std::string level = Level(spec, "level.tr4"), out = dir / "sounds";
    // export writes one folder for each slot with sound, named by the slot's three-digit number
    // and its name, holding one WAV file per sample, with sounds.json beside those folders.
    Result r = Run({"export", level, out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Six files for four slots: one each for slots 0 and 369, two each for slots 1 and 5. Sample 2
    // is written twice, once in slot 1's folder and once in slot 5's; those two files are the
    // shared ones.
    EXPECT_EQ(r.out, "exported 4 slots with sound and 6 WAV files to " + out +
                         " (2 of them samples that other slots share; see \"shared\"); wrote " +
                         out + "/sounds.json\n");
    const std::map<std::string, fx::Bytes> files = {
        {"000_LARA_FEET/0.wav", spec.Samples[0]},
        {"001_LARA_CLIMB2/0.wav", spec.Samples[1]},
        {"001_LARA_CLIMB2/1.wav", spec.Samples[2]},
        {"005_LARA_CLIMB1/0.wav", spec.Samples[2]},
        {"005_LARA_CLIMB1/1.wav", spec.Samples[3]},
        {"369_LARA_CLICK_SWITCH/0.wav", spec.Samples[4]},
    };
    std::set<std::string> expectedFiles{"sounds.json"};
    for (const auto& [name, bytes] : files) {
        expectedFiles.insert(name);
        EXPECT_TRUE(fx::ReadFile(out + "/" + name) == bytes) << name;
    }
    // written collects every regular file below out, relative to out; since it must equal
    // expectedFiles, the export writes nothing else.
    std::set<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) written.insert(fs::relative(e.path(), out).string());
    EXPECT_EQ(written, expectedFiles);

    const Json j = ReadJson(out + "/sounds.json");
    EXPECT_EQ(j["layout"], "TR4");
    EXPECT_EQ(j["map_length"], 370);
    ASSERT_EQ(j["slots"].size(), 4u);
    // The JSON for slot 1, record {1, 128, 8, 100, 12}. Volume 128 of 255 is 50 % and chance 100
    // of 255 is 39 %. Pitch 12 gives the speed 1.09375, which is 1 + 12/128. Of the flags only
    // loop is set, and the mode is wait. Its second file is sample 2, which slot 5 plays too.
    EXPECT_EQ(
        j["slots"][1],
        (Json{{"slot", 1},
              {"name", "LARA_CLIMB2"},
              {"volume_percent", 50},
              {"volume_in_game_percent", 25.0},  // 128 x 64 of 32767
              {"chance_percent", 39},
              {"chance_in_game_percent", 39},  // 101 in 256 draws
              {"radius", 8},
              {"range_blocks", 9},
              {"pitch", 12},
              {"speed", 1.09375},
              {"mode", "wait"},  // Loop Sound alone
              {"flags",
               {{"loop", true},
                {"radio", false},
                {"variable", false},
                {"pitch", false},
                {"no_panning", false}}},
              {"files", {"001_LARA_CLIMB2/0.wav", "001_LARA_CLIMB2/1.wav"}},
              {"shared",
               {{{"file", "001_LARA_CLIMB2/1.wav"}, {"sample", 2}, {"also_in_slots", {5}}}}}}))
        << j["slots"][1].dump(2);
    // Slot 5 names slot 1 in return for the same sample 2.
    EXPECT_EQ(j["slots"][2]["shared"][0]["also_in_slots"], Json::array({1}));
    EXPECT_EQ(j["slots"][2]["mode"], "rewind");  // Radio alone
    EXPECT_EQ(j["slots"][3]["chance_percent"], 0);
    // chance_percent shows the stored 0, while the in-game value is 100.
    EXPECT_EQ(j["slots"][3]["chance_in_game_percent"], 100);  // stored 0: every time
    // Slot 0's only sample is its own, and then the slot has no "shared" key at all.
    EXPECT_FALSE(j["slots"][0].contains("shared"));
}

// Every level has a record with no samples (sample count 0, its Sample naming none of
// the level's samples), which the export lists with "files": [].
TEST_F(Transfer, ImportOfAnUntouchedFolderChangesNothing) {
    // TR4: the sound set (and the rest of the level) as it was.
    {
        fx::Spec spec = ExportLevel();
        // Slot 9 gets record 4. Its flags are FlagLoop only, so its sample count, held from bit 2,
        // is 0.
        spec.SoundMap[9] = 4;
        spec.Details.push_back({9, 90, 4, 100, 0, FlagLoop});
        const std::string level = Level(spec, "level.tr4");
        ASSERT_EQ(Run({"export", level, dir / "tr4"}).status, 0);
        // The slots are listed in slot order, 0, 1, 5, 9 and 369, so slots[3] is slot 9.
        EXPECT_EQ(ReadJson(dir / "tr4/sounds.json")["slots"][3]["files"], Json::array());
        Result r = Run({"import", level, dir / "tr4", "-o", dir / "back.tr4"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Five slots are listed and none changed; slot 9's empty files list imports back as the
        // record it was.
        EXPECT_EQ(r.out,
                  "0 slots changed, 5 listed slots unchanged\nwrote " + dir / "back.tr4" + "\n");
        ExpectLevel(dir / "back.tr4", spec, dir);
    }
    // TR1 to TR3: the file byte for byte, also with 16-bit values the percentages cannot
    // say exactly and one above full scale.
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        fx::TempDir game;
        fx::Spec spec;
        spec.Kind = kind;
        spec.SoundMap.assign(kind == 1 ? 256 : 370, -1);
        // Slots 20 and 21 share record 1, so four slots in all have sound.
        spec.SoundMap[0] = 0, spec.SoundMap[20] = 1, spec.SoundMap[21] = 1;
        spec.SoundMap[30] = 2;
        // The second and third fields of records 0 and 1 hold values that no whole percentage
        // gives back exactly, one of them above full scale. Record 2 has no samples and only
        // FlagRadio. An unedited import must leave every one of these bytes as it was.
        spec.Details = {{0, 0x01, 0x7F, 0xFF, 0x7F, (2 << 2) | 0x0100},
                        {2, 0x5E, 0xC9, 0x10, 0x00, (1 << 2) | FlagLoop},
                        {7, 0x20, 0x30, 0x40, 0x00, FlagRadio}};
        const std::vector<fx::Bytes> wavs = {fx::Wav8(31, 22050, 1), fx::Wav8(40, 22050, 2),
                                             fx::Wav8(9, 22050, 3)};
        if (kind == 1) {
            spec.Samples = wavs;
        } else {
            // Kinds 2 and 3 keep the same three sounds as MAIN.SFX images, named by the indices 2,
            // 0 and 1.
            spec.SampleIndices = std::vector<std::uint32_t>{2, 0, 1};
            fx::WriteFile(game / "MAIN.SFX", fx::MainSfx(wavs));
        }
        const std::string level = game / "level.phd";
        fx::WriteFile(level, fx::Build(spec).Bytes);
        // One folder per kind, under dir, apart from the game folder that holds the level.
        const std::string folder = dir / ("k" + std::to_string(kind));
        Result r = Run({"export", level, folder});
        ASSERT_EQ(r.status, 0) << r.err;
        r = Run({"import", level, folder, "-o", dir / "back.phd"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("0 slots changed, 4 listed slots unchanged\n"), std::string::npos)
            << r.out;
        // Byte for byte: importing an unedited folder writes back the very file it came from.
        EXPECT_TRUE(fx::ReadFile(dir / "back.phd") == fx::ReadFile(level));
        if (kind == 1) {  // TR1 has no normal mode: its bits 0-1 clear mean "wait"
            Json j = ReadJson(folder + "/sounds.json");
            EXPECT_EQ(j["slots"][0]["mode"], "wait");
            // Normal is a mode TR1 does not have, so the import must refuse it with status 1, name
            // the key, and write no output file.
            j["slots"][0]["mode"] = "normal";
            WriteJson(folder + "/sounds.json", j);
            r = Run({"import", level, folder, "-o", dir / "normal.phd"});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("key \"slots[0].mode\": TR1 levels have no Normal mode: their "
                                 "modes are Wait, Rewind and Loop"),
                      std::string::npos)
                << r.err;
            EXPECT_FALSE(fs::exists(dir / "normal.phd"));
        }
    }
}

// TR2 levels: 16-bit volume and chance; a changed file is appended to MAIN.SFX, or, when
// MAIN.SFX cannot be written, refused while details still import.
TEST_F(Transfer, ImportIntoAMainSfxLevel) {
    fx::TempDir game;
    fx::Spec spec;
    spec.Kind = 2;
    spec.SoundMap.assign(370, -1);
    spec.SoundMap[3] = 0, spec.SoundMap[4] = 0;
    // Slots 3 and 4 share record 0, which has two samples from 0. For TR2 its second and third
    // fields together are the 16-bit volume 0x7F01, low byte first; 32513 of 32767 exports as 99
    // %.
    spec.Details = {{0, 0x01, 0x7F, 0xFF, 0x7F, (2 << 2) | FlagLoop}};
    // Samples 0 and 1 are images 1 and 0.
    spec.SampleIndices = std::vector<std::uint32_t>{1, 0};
    const std::vector<fx::Bytes> images = {Tone(20, 1), Tone(30, 2)};
    fx::WriteFile(game / "MAIN.SFX", fx::MainSfx(images));
    const std::string level = game / "level.tr2", folder = dir / "sounds";
    fx::WriteFile(level, fx::Build(spec).Bytes);
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    Json j = ReadJson(folder + "/sounds.json");
    // TR2 records have no radius or pitch key in the export.
    EXPECT_FALSE(j["slots"][0].contains("radius"));
    EXPECT_FALSE(j["slots"][0].contains("pitch"));
    // Loop Sound and the playing mode describe the same bits: both are edited, so that the
    // import after the refusal below finds the file agreeing with itself.
    for (Json& slot : j["slots"]) {
        slot["volume_percent"] = 50;
        slot["flags"]["loop"] = false;
        slot["mode"] = "normal";
    }
    WriteJson(folder + "/sounds.json", j);

    ::chmod((game / "MAIN.SFX").c_str(), 0444);
    // MAIN.SFX is read-only now, but no sample changed, so the details import in place and nothing
    // needs writing to MAIN.SFX.
    Result r = Run({"import", level, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    // The change is reported once, under slot 3, with slot 4 named as sharing it, and it counts as
    // one slot changed out of the two listed.
    EXPECT_EQ(r.out,
              "slot 3: volume_percent 99 -> 50; mode wait -> normal; flags.loop 1 -> 0; slot 4 "
              "shares it and changes too\n1 slot changed, 0 listed slots unchanged\nwrote " +
                  level + "\n");
    fx::Spec expected = spec;
    // 50 % of 0x7FFF is 16384, which is 0x4000, stored as 0x00 then 0x40. FlagLoop is cleared,
    // leaving the count of two samples.
    expected.Details[0] = {0, 0x00, 0x40, 0xFF, 0x7F, 2 << 2};  // 16384: 50 % of 0x7FFF
    EXPECT_TRUE(fx::ReadFile(level) == fx::Build(expected).Bytes);

    // The level after the details import, which the refused import must leave exactly as it is.
    const fx::Bytes before = fx::ReadFile(level);
    // Both slot folders hold a file of sample 1, the record's second sample, and both get the same
    // new tone.
    for (const char* file : {"/003_LARA_SLIPPING/1.wav", "/004_LARA_LAND/1.wav"})
        fx::WriteFile(folder + file, Tone(40, 3));
    r = Run({"import", level, folder});
    // A changed file needs a new image in MAIN.SFX, which cannot be written. The import is refused
    // with status 1, naming the key and the MAIN.SFX path.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("key \"slots[0].files\": the files must be the slot's samples as they "
                         "are: The sounds of this level are in " +
                         (game / "MAIN.SFX") + ", which cannot be written"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fx::ReadFile(level) == before);

    ::chmod((game / "MAIN.SFX").c_str(), 0644);
    r = Run({"import", level, folder});
    // With MAIN.SFX writable again, the tone is appended as image 2, and the record's second
    // sample points at it: indices {1, 2}.
    ASSERT_EQ(r.status, 0) << r.err;
    expected.SampleIndices = std::vector<std::uint32_t>{1, 2};
    EXPECT_TRUE(fx::ReadFile(level) == fx::Build(expected).Bytes);
    // The two old images stay in place ahead of the new one.
    EXPECT_TRUE(fx::ReadFile(game / "MAIN.SFX") ==
                fx::MainSfx({images[0], images[1], Tone(40, 3)}));
}

TEST_F(Transfer, ImportChangesExactlyWhatWasEdited) {
    const fx::Spec spec = ExportLevel();
    const std::string level = Level(spec, "level.tr4"), folder = dir / "sounds";
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    const fx::Bytes edited = Tone(99, 77);
    // Slot 0's only file is replaced by a tone of another length; slots[3] below is slot 369.
    fx::WriteFile(folder + "/000_LARA_FEET/0.wav", edited);
    Json j = ReadJson(folder + "/sounds.json");
    j["slots"][3]["volume_percent"] = 10;
    WriteJson(folder + "/sounds.json", j);

    Result r = Run({"import", level, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each changed slot gets one line, in slot order, and the two unedited slots are counted as
    // unchanged.
    EXPECT_EQ(r.out,
              "slot 0: replaced by 000_LARA_FEET/0.wav\n"
              "slot 369: volume_percent 25 -> 10\n"
              "2 slots changed, 2 listed slots unchanged\n"
              "wrote " +
                  level + "\n");
    // Only sample 0 is replaced, so no record's Sample moves. Record 3's volume becomes whatever
    // PercentToByte makes of 10.
    fx::Spec expected = spec;
    expected.Samples[0] = edited;
    expected.Details[3].Volume = PercentToByte(10);
    ExpectLevel(level, expected, dir);
}

// The keys of the game's meanings are read back; a file without them (written before they
// existed) still means what it meant.
TEST_F(Transfer, ImportTakesTheGamesChanceModeAndPanning) {
    const fx::Spec spec = ExportLevel();
    const std::string level = Level(spec, "level.tr4"), folder = dir / "sounds";
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    Json j = ReadJson(folder + "/sounds.json");
    // Slot 1 gets a chance of every time, mode loop and no panning; slot 5 (slots[2]) gets a
    // chance of one in two.
    j["slots"][1]["chance_in_game_percent"] = 100;
    j["slots"][1]["mode"] = "loop";
    j["slots"][1]["flags"]["no_panning"] = true;
    j["slots"][2]["chance_in_game_percent"] = 50;
    j["slots"][2]["range_blocks"] = 3;  // written for the reader only
    WriteJson(folder + "/sounds.json", j);
    Result r = Run({"import", level, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    // The edited range_blocks of slot 5 has no line in the output and changes nothing in the
    // level.
    EXPECT_EQ(r.out,
              "slot 1: chance_in_game_percent 39 -> 100; mode wait -> loop; flags.no_panning 0 "
              "-> 1\nslot 5: chance_in_game_percent 20 -> 50\n2 slots changed, 2 listed slots "
              "unchanged\nwrote " +
                  level + "\n");
    fx::Spec expected = spec;
    // A stored 0 means 100 % in game, as slot 369 showed in the export.
    expected.Details[1].Chance = 0;
    // Mode loop is FlagLoop, already set for wait, together with FlagRadio; no_panning is
    // FlagNoPanning.
    expected.Details[1].Flags |= FlagRadio | FlagNoPanning;
    expected.Details[2].Chance = 127;  // 128 in 256 draws
    ExpectLevel(level, expected, dir);

    // A file as exports wrote it before: chance_percent is a share of 255, as ever.
    ASSERT_EQ(Run({"export", level, dir / "again"}).status, 0);
    j = ReadJson(dir / "again/sounds.json");
    for (Json& slot : j["slots"]) {
        for (const char* key :
             {"chance_in_game_percent", "volume_in_game_percent", "range_blocks", "speed", "mode"})
            slot.erase(key);
        slot["flags"].erase("no_panning");
    }
    // Slot 369 has a stored chance of 0. With the in-game key removed, chance_percent 50 is read
    // as a share of 255.
    j["slots"][3]["chance_percent"] = 50;
    WriteJson(dir / "again/sounds.json", j);
    r = Run({"import", level, dir / "again"});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind at position 0 checks that the output begins with this line.
    EXPECT_EQ(r.out.rfind("slot 369: chance_percent 0 -> 50\n1 slot changed", 0), 0u) << r.out;
    expected.Details[3].Chance = PercentToByte(50);
    ExpectLevel(level, expected, dir);
}

TEST_F(Transfer, ImportAddsDropsAndCreatesSamplesAndLeavesUnlistedSlots) {
    const fx::Spec spec = ExportLevel();
    const std::string level = Level(spec, "level.tr4"), folder = dir / "sounds";
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    const fx::Bytes extra = Tone(17, 50), fresh = Tone(23, 51);
    fx::WriteFile(folder + "/extra.wav", extra);
    fs::create_directory(folder + "/new");
    fx::WriteFile(folder + "/new/fresh.wav", fresh);
    Json j = ReadJson(folder + "/sounds.json");
    // slots becomes the new list: only slots 0 and 5 and a new slot 40; slots 1 and 369 are left
    // out.
    Json slots = Json::array();
    // Slot 0 gets a second sample; slot 5 loses its own sample 3 and keeps the shared 2;
    // slot 40, empty, gets a record; slots 1 and 369 are not listed.
    j["slots"][0]["files"].push_back("extra.wav");
    // Slot 5 keeps only its first file, sample 2, which it shares with slot 1, so its own sample 3
    // is dropped.
    j["slots"][2]["files"] = Json::array({"005_LARA_CLIMB1/0.wav"});
    slots.push_back(j["slots"][0]);
    slots.push_back(j["slots"][2]);
    // A slot that was empty, listed with only some keys; the other values are the defaults of a
    // new record, among them the volume of 100 the output reports.
    slots.push_back(Json{{"slot", 40},
                         {"volume_percent", 50},
                         {"radius", 9},
                         {"flags", {{"loop", true}}},
                         {"files", {"new/fresh.wav"}}});
    j["slots"] = slots;
    WriteJson(folder + "/sounds.json", j);

    Result r = Run({"import", level, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "slot 0: added extra.wav\n"
              "slot 5: dropped its last 1 sample (1 removed from the level)\n"
              "slot 40: new record; volume_percent 100 -> 50; flags.loop 0 -> 1; "
              "added new/fresh.wav\n"
              "3 slots changed, 0 listed slots unchanged\n"
              "not in sounds.json, left as they are: slots 1, 369\n"
              "wrote " +
                  level + "\n");
    fx::Spec expected = spec;
    // Slot 0's record now has two samples, sample 0 and extra.
    expected.Details[0].Flags = (2 << 2) | FlagVariable;
    // extra goes in at 1, so record 1's samples 1 and 2 move to 2 and 3.
    expected.Details[1].Sample = 2;
    // Record 2 keeps only the shared sample, now at 3, with a count of one; old sample 3, its own,
    // is removed.
    expected.Details[2] = {3, 255, 20, 50, 0, (1 << 2) | FlagPitch | FlagRadio};
    // Record 3's sample 4 moves up one for extra and down one for the removed sample, so it stays
    // at 4.
    expected.Details[3].Sample = 4;
    // The new record 4 plays fresh, appended as sample 5, at volume 128 (50 %) and radius 9, with
    // one sample, loop set and 0x0400 set.
    expected.Details.push_back({5, 128, 9, 0, 0, 0x0400 | (1 << 2) | FlagLoop});
    expected.SoundMap[40] = 4;
    expected.Samples = {spec.Samples[0], extra,           spec.Samples[1],
                        spec.Samples[2], spec.Samples[4], fresh};
    ExpectLevel(level, expected, dir);
}

// Samples whose decoded size the level records apart from their length (compressed ones):
// a file that is one of the level's samples keeps that size when it goes into another slot;
// a new file records its length.
TEST_F(Transfer, ImportKeepsTheDecodedSizesOfTheLevelsSamples) {
    fx::Spec spec = ExportLevel();
    // Each decoded size is four times the sample's length plus its number, so no size equals any
    // length, and no two sizes are equal.
    for (std::size_t i = 0; i < spec.Samples.size(); ++i)
        spec.UncompressedSizes.push_back(std::uint32_t(4 * spec.Samples[i].size() + i));
    const std::string level = Level(spec, "level.tr4"), folder = dir / "sounds";
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    const fx::Bytes extra = Tone(17, 50);
    fx::WriteFile(folder + "/extra.wav", extra);
    Json j = ReadJson(folder + "/sounds.json");
    // Slot 1's first file, sample 1, is also listed in slot 0: a file that matches a sample
    // already in the level.
    j["slots"][0]["files"].push_back("001_LARA_CLIMB2/0.wav");  // sample 1
    j["slots"][0]["files"].push_back("extra.wav");
    WriteJson(folder + "/sounds.json", j);

    Result r = Run({"import", level, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slot 0: added 001_LARA_CLIMB2/0.wav, extra.wav\n"), std::string::npos)
        << r.out;
    fx::Spec expected = spec;
    // Slot 0's record has three samples: 0, a copy of 1, and extra, at indexes 0 to 2.
    expected.Details[0].Flags = (3 << 2) | FlagVariable;
    // Two samples go in at 1, so every later record starts two higher: 1 becomes 3, 2 becomes 4
    // and 4 becomes 6.
    expected.Details[1].Sample = 3, expected.Details[2].Sample = 4, expected.Details[3].Sample = 6;
    expected.Samples.insert(expected.Samples.begin() + 1, {spec.Samples[1], extra});
    // The copy of sample 1 carries that sample's recorded size, while extra records its own
    // length.
    expected.UncompressedSizes.insert(expected.UncompressedSizes.begin() + 1,
                                      {spec.UncompressedSizes[1], std::uint32_t(extra.size())});
    ExpectLevel(level, expected, dir);
}

// A file an import stored converted is, from then on, the sample it became: importing the
// folder again changes nothing, with --convert or without.
TEST_F(Transfer, ImportingAConvertedFolderAgainChangesNothing) {
    const std::string level = Level(ExportLevel(), "level.tr4"), folder = dir / "sounds";
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    // Slot 0's file becomes a 16-bit 11025 Hz file, which the import takes only with --convert.
    fx::WriteFile(folder + "/000_LARA_FEET/0.wav", fx::Wav(40, 11025, 3));
    Result r = Run({"import", level, folder, "--convert"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slot 0: replaced by 000_LARA_FEET/0.wav\n1 slot changed"),
              std::string::npos)
        << r.out;
    // The level as the conversion left it, for the next two runs to compare with.
    const fx::Bytes converted = fx::ReadFile(level);

    // The same folder again: the 11025 Hz file now counts as the converted sample, so nothing
    // changes.
    r = Run({"import", level, folder, "--convert"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 slots changed, 4 listed slots unchanged\nwrote " + level + "\n");
    EXPECT_TRUE(fx::ReadFile(level) == converted);

    // Another edit, imported without --convert: the 11025 Hz file is no change to refuse.
    Json j = ReadJson(folder + "/sounds.json");
    j["slots"][3]["volume_percent"] = 10;
    WriteJson(folder + "/sounds.json", j);
    // Without --convert, the unchanged 11025 Hz file is not refused, and only slot 369 changes.
    r = Run({"import", level, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "slot 369: volume_percent 25 -> 10\n1 slot changed, 3 listed slots "
              "unchanged\nwrote " +
                  level + "\n");
    // The copy goes under a name of its own so LoadForCompare can read it; sample 0 of the level
    // is still the converted one.
    fx::WriteFile(dir / "converted.tr4", converted);
    EXPECT_TRUE(LoadForCompare(level).Samples[0] ==
                LoadForCompare(dir / "converted.tr4").Samples[0]);
}

TEST_F(Transfer, ImportRefusesBadFoldersAndWritesNothing) {
    const fx::Spec spec = ExportLevel();
    const std::string level = Level(spec, "level.tr4"), folder = dir / "sounds";
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    const std::string json = folder + "/sounds.json";
    // good is the text the export wrote; edit and lineOf work on it.
    const std::string good = Text(fx::ReadFile(json));
    fx::WriteFile(dir / "outside.wav", Tone(10, 9));
    // link is a folder link leading to dir, outside the export folder, where outside.wav is.
    fs::create_symlink(dir.Path(), folder + "/link");
    // slow.wav is 11025 Hz, a format this level does not use.
    fx::WriteFile(folder + "/slow.wav", fx::Wav(40, 11025, 3));
    const fx::Bytes before = fx::ReadFile(level);

    // The line of a key in the exported text, from 1.
    auto lineOf = [&good](const std::string& text, int nth = 1) {
        std::size_t at = 0;
        // Finds the nth occurrence of text, each search starting one past the previous match, and
        // counts the newlines before it, plus one.
        for (int i = 0; i < nth; ++i) at = good.find(text, at + (i ? 1 : 0));
        return std::to_string(1 + std::count(good.begin(), good.begin() + long(at), '\n'));
    };
    auto edit = [&good](const std::string& from, const std::string& to, int nth = 1) {
        std::string t = good;
        std::size_t at = 0;
        // The same nth-occurrence search as lineOf; the result is good with that occurrence of
        // from replaced by to.
        for (int i = 0; i < nth; ++i) at = t.find(from, at + (i ? 1 : 0));
        return t.replace(at, from.size(), to);
    };
    // Slot 1 with "files": [] (it would have no sample left).
    Json noFiles = Json::parse(good);
    // An empty files list for slot 1, a slot that has sound.
    noFiles["slots"][1]["files"] = Json::array();
    const std::string emptyFiles = noFiles.dump(2);
    // The line is counted in emptyFiles itself, the text this case writes, and not in good.
    const std::string emptyFilesLine = std::to_string(
        1 + std::count(emptyFiles.begin(),
                       emptyFiles.begin() + long(emptyFiles.find("\"files\": []")), '\n'));
    struct Case {
        std::string what, text, message;
    };
    // Each case gives what the edit is, the whole text written as sounds.json, and the Spanish
    // message. Removing the comma after radius is reported at the line of the next key,
    // range_blocks. In "a slot twice", slot 5 becomes a second slot 1, and the later entry,
    // slots[2], is the one reported. "a link out" passes through link, so link/outside.wav is
    // dir/outside.wav.
    const Case cases[] = {
        {"a missing comma", edit("\"radius\": 8,", "\"radius\": 8"),
         "sounds.json, línea " + lineOf("\"range_blocks\": 9") +
             ", clave \"slots[1].radius\": no es JSON válido"},
        {"a cut file", good.substr(0, good.size() / 2), "no es JSON válido"},
        {"an unknown key", edit("\"radius\": 8,", "\"radious\": 8,"),
         "sounds.json, línea " + lineOf("\"radius\": 8,") +
             ", clave \"slots[1].radious\": clave desconocida"},
        {"an unknown flag", edit("\"loop\": true", "\"lop\": true"),
         ", clave \"slots[1].flags.lop\": clave desconocida"},
        {"a key twice", edit("\"radius\": 8,", "\"radius\": 8, \"radius\": 9,"),
         "clave \"slots[1].radius\": esta clave ya estaba"},
        {"a percentage as text", edit("\"volume_percent\": 50", "\"volume_percent\": \"50\""),
         "sounds.json, línea " + lineOf("\"volume_percent\": 50") +
             ", clave \"slots[1].volume_percent\": debe ser un número entero"},
        {"a volume out of range", edit("\"volume_percent\": 50", "\"volume_percent\": 101"),
         "clave \"slots[1].volume_percent\": El valor de Volume debe estar entre 0 y 100"},
        {"a chance of 0 %", edit("\"chance_in_game_percent\": 39", "\"chance_in_game_percent\": 0"),
         "sounds.json, línea " + lineOf("\"chance_in_game_percent\": 39") +
             ", clave \"slots[1].chance_in_game_percent\": La chance debe estar entre 1 y 100 % "
             "(100 es siempre): 0 % no existe en el juego, y la más pequeña que guarda un nivel "
             "TR4 es 0,78 %"},
        {"an unknown mode", edit("\"mode\": \"wait\"", "\"mode\": \"sideways\""),
         "sounds.json, línea " + lineOf("\"mode\": \"wait\"") +
             ", clave \"slots[1].mode\": el modo debe ser \"normal\", \"wait\", \"rewind\" o "
             "\"loop\""},
        {"a shown value as text", edit("\"range_blocks\": 9", "\"range_blocks\": \"9\""),
         "clave \"slots[1].range_blocks\": debe ser un número"},
        {"a slot twice", edit("\"slot\": 5,", "\"slot\": 1,"),
         "clave \"slots[2].slot\": el slot 1 ya figura antes"},
        {"another layout", edit("\"TR4\"", "\"TR3\""),
         "clave \"layout\": la carpeta describe un nivel TR3 y este nivel es TR4"},
        {"a path with ..", edit("\"001_LARA_CLIMB2/0.wav\"", "\"../outside.wav\""),
         "clave \"slots[1].files[0]\": la ruta no puede salir de la carpeta"},
        {"an absolute path", edit("\"001_LARA_CLIMB2/0.wav\"", "\"" + dir / "outside.wav\""),
         "la ruta debe ser relativa a la carpeta, no absoluta"},
        {"a control character",
         edit("\"001_LARA_CLIMB2/0.wav\"", "\"001_LARA_CLIMB2/0.wav\\u0000/../x\""),
         "la ruta tiene caracteres de control"},
        {"a link out", edit("\"001_LARA_CLIMB2/0.wav\"", "\"link/outside.wav\""),
         "la ruta lleva fuera de la carpeta"},
        {"no files", emptyFiles,
         "sounds.json, línea " + emptyFilesLine +
             ", clave \"slots[1].files\": un slot con sonido tiene al menos una muestra"},
        {"a missing file", edit("\"001_LARA_CLIMB2/0.wav\"", "\"nothere.wav\""),
         "nothere.wav: el archivo no existe"},
        {"a file in another format", edit("\"001_LARA_CLIMB2/0.wav\"", "\"slow.wav\""),
         "clave \"slots[1].files[0]\": slow.wav es 11025 Hz mono 16 bits; las muestras de este "
         "nivel son 22050 Hz mono 16 bits"},
    };
    // Each case writes its text over sounds.json and imports in Spanish with -o. It must end with
    // status 1, print nothing on the output and create no out.tr4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx::WriteFile(json, fx::Bytes(c.text.begin(), c.text.end()));
        Result r = RunInSpanish({"import", level, folder, "-o", dir / "out.tr4"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "out.tr4"));
    }
    // No refused import touched the level.
    EXPECT_TRUE(fx::ReadFile(level) == before);

    // The file in another format goes in converted when asked.
    fx::WriteFile(json, fx::Bytes(good.begin(), good.end()));
    std::string text = edit("\"001_LARA_CLIMB2/0.wav\"", "\"slow.wav\"");
    fx::WriteFile(json, fx::Bytes(text.begin(), text.end()));
    // With --convert, slow.wav goes into slot 1; the output reports the conversion first, then the
    // replacement.
    Result r = Run({"import", level, folder, "--convert", "-o", dir / "out.tr4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slow.wav: converted from 11025 Hz mono 16-bit to 22050 Hz mono 16-bit\n"
                         "slot 1: replaced by slow.wav\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Transfer, ExportRefusesAFolderThatHoldsSomethingElse) {
    const std::string level = Level(ExportLevel(), "level.tr4");
    fs::create_directory(dir / "busy");
    // The folder holds only notes.txt and has no sounds.json.
    fx::WriteFile(dir / "busy/notes.txt", {'x'});
    Result r = Run({"export", level, dir / "busy"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the folder is not empty and has no sounds.json"), std::string::npos)
        << r.err;
    // After the refusal, notes.txt is still the folder's only entry.
    EXPECT_EQ(fs::directory_iterator(dir / "busy")->path().filename(), "notes.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "busy"), fs::directory_iterator()), 1);
    // A second export over the first one is fine.
    ASSERT_EQ(Run({"export", level, dir / "again"}).status, 0);
    // A folder that holds the sounds.json of an earlier export is exported into again.
    r = Run({"export", level, dir / "again"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// Everything below a folder, without following links: each file's contents, each link's
// target, "/" for a folder, the kind and inode of anything else (never opened).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> all;
    // The iterator's default options do not follow links, so a linked folder appears as a link and
    // is never walked into.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        // lstat describes the entry itself, not what a link leads to; its mode and inode are used
        // only in the last branch.
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        // Links are tested first, because is_directory and is_regular_file follow a link to its
        // target.
        if (e.is_symlink())
            all[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            all[rel] = "/";
        else if (e.is_regular_file())
            all[rel] = Text(fx::ReadFile(e.path()));
        else
            all[rel] = "node " + std::to_string(st.st_mode) + " " + std::to_string(st.st_ino);
    }
    return all;
}

// What a folder export writes stays inside the folder: a symbolic link where export or
// extract would write a file (or a slot folder) is refused, naming it, and nothing is
// written, here or where it leads. A single file named with extract -o may be a link.
TEST_F(Transfer, FolderExportsNeverWriteThroughALink) {
    const std::string level = Level(ExportLevel(), "level.tr4");
    // outside holds precious.txt, the file a write through a link would change.
    const std::string outside = dir / "outside", precious = outside + "/precious.txt";
    struct Case {
        const char* what;
        std::string link;    // inside the folder, relative
        std::string target;  // what it leads to
        std::vector<std::string> args;
    };
    const std::string folder = dir / "sounds", samples = dir / "samples";
    // Export cases put a link where a sample file, a slot folder or sounds.json goes. Extract
    // cases put one where --all or --slot 1 writes sample_0002.wav. Each target is relative to the
    // link's own folder: from sounds/000_LARA_FEET, two levels up reach dir.
    const Case cases[] = {
        {"a sample file",
         "000_LARA_FEET/0.wav",
         "../../outside/precious.txt",
         {"export", level, folder}},
        {"a slot folder", "001_LARA_CLIMB2", "../outside", {"export", level, folder}},
        {"sounds.json", "sounds.json", "../outside/precious.txt", {"export", level, folder}},
        {"a file of extract --all",
         "sample_0002.wav",
         "../outside/precious.txt",
         {"extract", level, "--all", "-o", samples}},
        {"a file of extract --slot",
         "sample_0002.wav",
         "../outside/precious.txt",
         {"extract", level, "--slot", "1", "-o", samples}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a clean folder, with precious.txt made anew.
        fs::remove_all(folder);
        fs::remove_all(samples);
        fs::remove_all(outside);
        fs::create_directories(outside);
        fx::WriteFile(precious, {'k', 'e', 'e', 'p'});
        // A folder an earlier run filled, then the link in it.
        const std::string into = c.args[0] == "export" ? folder : samples;
        // A first run fills the folder, so the link takes the place of something that run wrote.
        ASSERT_EQ(Run(c.args).status, 0);
        fs::remove_all(into + "/" + c.link);
        // Targets ending in outside are folders, and get a folder link.
        if (c.target.ends_with("outside"))
            fs::create_directory_symlink(c.target, into + "/" + c.link);
        else
            fs::create_symlink(c.target, into + "/" + c.link);
        const auto before = Snapshot(into);

        Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        // The error must name the link's own path.
        const std::string named = into + "/" + c.link + " is a symbolic link";
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Nothing inside the folder changed, and outside still holds only precious.txt, reading
        // keep.
        EXPECT_EQ(Snapshot(into), before);
        EXPECT_EQ(Snapshot(outside),
                  (std::map<std::string, std::string>{{"precious.txt", "keep"}}));
    }

    // One file named on the command line is the user's choice, a link included.
    fs::create_symlink(precious, dir / "chosen.wav");
    // chosen.wav is a link to precious, and --sample 2 with -o writes through it.
    Result r = Run({"extract", level, "--sample", "2", "-o", dir / "chosen.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "chosen.wav"));
    // precious now holds sample 2's bytes.
    EXPECT_TRUE(fx::ReadFile(precious) == ExportLevel().Samples[2]);
}

// A folder export writes only regular files (and slot folders): a FIFO, a device, a
// folder where it would write a file, or a file where a slot folder goes, is refused,
// naming it, before anything is written, and stays what it was. So does extract's.
TEST_F(Transfer, FolderExportsReplaceOnlyRegularFiles) {
    const std::string level = Level(ExportLevel(), "level.tr4");
    const std::string folder = dir / "sounds", samples = dir / "samples";
    using Make = std::function<bool(const std::string&)>;
    // Each Make creates a node at the path and returns whether it succeeded; this one makes a FIFO
    // with mode 0644.
    const Make fifo = [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; };
    // A device node of the folder's own, never a system one.
    const Make device = [](const std::string& p) {
        // mknod of a character device needs the superuser; the loop skips the device cases
        // otherwise.
        return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    };
    // A folder holding a file of its own, placed where sounds.json goes.
    const Make fullFolder = [](const std::string& p) {
        fs::create_directory(p);
        fx::WriteFile(p + "/mine.txt", {'m'});
        return true;
    };
    // A regular file placed where the slot folder 001_LARA_CLIMB2 goes.
    const Make file = [](const std::string& p) {
        fx::WriteFile(p, {'f'});
        return true;
    };
    struct Case {
        const char* what;
        std::string name;  // inside the folder
        Make make;
        std::string said;
        std::vector<std::string> args;
    };
    // Each case gives the path inside the folder, how the obstacle is made, and the words the
    // message adds after the path. Export and extract word the FIFO message differently.
    const Case cases[] = {
        {"a FIFO as sounds.json",
         "sounds.json",
         fifo,
         " is a FIFO (named pipe), and the export writes only folders and regular files",
         {"export", level, folder}},
        {"a device as sounds.json",
         "sounds.json",
         device,
         " is a character device",
         {"export", level, folder}},
        {"a device as a sample file",
         "000_LARA_FEET/0.wav",
         device,
         " is a character device",
         {"export", level, folder}},
        {"a folder with files as sounds.json",
         "sounds.json",
         fullFolder,
         " is a folder",
         {"export", level, folder}},
        {"a file where a slot folder goes",
         "001_LARA_CLIMB2",
         file,
         " is a file",
         {"export", level, folder}},
        {"a FIFO as a file of extract --all",
         "sample_0002.wav",
         fifo,
         " is a FIFO: extract writes only folders and regular files",
         {"extract", level, "--all", "-o", samples}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case counts as a device case by the word "device" in what, and it runs only for user
        // id 0.
        if (::geteuid() != 0 && std::string(c.what).find("device") != std::string::npos)
            continue;  // only the superuser may make device nodes
        fs::remove_all(folder);
        fs::remove_all(samples);
        const std::string into = c.args[0] == "export" ? folder : samples;
        // A first run fills the folder, so the obstacle replaces an entry that run wrote.
        ASSERT_EQ(Run(c.args).status, 0);
        fs::remove_all(into + "/" + c.name);
        // ASSERT, because the case proves nothing if the obstacle could not be made.
        ASSERT_TRUE(c.make(into + "/" + c.name));
        const auto before = Snapshot(into);

        Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        // The message is the obstacle's path followed directly by said.
        EXPECT_NE(r.err.find(into + "/" + c.name + c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Snapshot never opens a FIFO or a device, so taking it cannot block, and it shows each
        // obstacle still as it was.
        EXPECT_EQ(Snapshot(into), before);
    }
}

// An export that failed half way (a sample file it may not replace) leaves no
// sounds.json: nothing describes files it did not write. Once the obstacle is gone, the
// same export goes through, and the folder imports as the level it came from.
TEST_F(Transfer, AnExportThatFailedHalfWayCanBeDoneAgain) {
    const fx::Spec spec = ExportLevel();
    const std::string level = Level(spec, "level.tr4"), folder = dir / "sounds";
    ASSERT_EQ(Run({"export", level, folder}).status, 0);
    // Slot 1's second file, sample 2, is replaced by three bytes and then made read-only.
    const std::string blocked = folder + "/001_LARA_CLIMB2/1.wav";
    fx::WriteFile(blocked, {'o', 'l', 'd'});
    ::chmod(blocked.c_str(), 0444);

    // The second export stops at the read-only file, with status 1 and exactly this one error
    // line.
    Result r = Run({"export", level, folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "quenvar-cli: error: " + blocked + ": File access denied (the file is read-only)\n");
    // The sounds.json the first export wrote is gone after the failed export.
    EXPECT_FALSE(fs::exists(folder + "/sounds.json"));
    // An import then finds no sounds.json and is refused.
    r = Run({"import", level, folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(folder + "/sounds.json: File not found"), std::string::npos) << r.err;

    ::chmod(blocked.c_str(), 0644);
    // With the file writable again, the export completes, and the blocked file holds sample 2
    // again.
    r = Run({"export", level, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fx::ReadFile(blocked) == spec.Samples[2]);
    // The repaired folder imports as the original level: nothing changed, four slots unchanged.
    r = Run({"import", level, folder, "-o", dir / "back.tr4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0 slots changed, 4 listed slots unchanged\n"), std::string::npos)
        << r.out;
    ExpectLevel(dir / "back.tr4", spec, dir);
}

}  // namespace
