// quenvar-cli changing the samples of TR2 and TR3 levels through the MAIN.SFX that every
// level of a game shares: add, replace, copy and import append images to it and change
// only the level they write; the other levels of the game keep every sample byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "platform/diskio.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

namespace fs = std::filesystem;
using clitest::Json;
using clitest::Result;

std::vector<fx::Bytes> GameImages() {
    std::vector<fx::Bytes> w;
    for (int i = 0; i < 6; ++i) w.push_back(fx::Wav(30 + 7 * i, 22050, std::uint8_t(i + 1)));
    return w;
}

// Two levels of one game: both name images of MAIN.SFX, in their own orders; a record of
// each is shared by two slots.
fx::Spec GameLevel(int kind, std::vector<std::uint32_t> indices) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[3] = s.SoundMap[13] = 0;
    s.SoundMap[4] = 1;
    s.Details = {{0, 0x34, 0x12, 0xFF, 0x7F, 2 << 2}, {2, 0x80, 0x10, 0x00, 0x00, 2 << 2}};
    s.SampleIndices = std::move(indices);
    return s;
}

class Game : public clitest::Cli {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "game");
        Write("game/MAIN.SFX", fx::MainSfx(GameImages()));
        a = Level(GameLevel(2, {4, 0, 5, 1}), "game/a.tr2");
        b = Level(GameLevel(2, {1, 2, 3, 0}), "game/b.tr2");
    }
    // Each level's `samples --json`, and its samples byte for byte, as extract writes them.
    struct Seen {
        Json samples;
        std::vector<fx::Bytes> bytes;
    };
    Seen Look(const std::string& level) {
        Seen s;
        Result r = Run({"samples", level, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        s.samples = Json::parse(r.out);
        const std::string out = dir / ("x" + std::to_string(looks_++));
        r = Run({"extract", level, "--all", "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        for (std::size_t i = 0; i < s.samples["sample_count"].get<std::size_t>(); ++i)
            s.bytes.push_back(fx::ReadFile(clitest::SampleFile(out, int(i))));
        return s;
    }
    fx::Bytes Sfx() { return fx::ReadFile(dir / "game/MAIN.SFX"); }

    std::string a, b;
    int looks_ = 0;
};

// Every command that changes samples, on level a; level b of the same game is the same
// before and after each of them, read through MAIN.SFX.
TEST_F(Game, ChangingOneLevelLeavesTheOtherLevelsOfTheGameAsTheyWere) {
    const std::vector<fx::Bytes> w = GameImages();
    const Seen bBefore = Look(b);
    const Seen aBefore = Look(a);
    ASSERT_EQ(aBefore.bytes, (std::vector<fx::Bytes>{w[4], w[0], w[5], w[1]}));
    std::vector<fx::Bytes> images = w;
    auto expectUnchangedB = [&] {
        const Seen now = Look(b);
        EXPECT_EQ(now.samples, bBefore.samples);
        EXPECT_EQ(now.bytes, bBefore.bytes);
        EXPECT_EQ(Sfx(), fx::MainSfx(images));
    };

    // add: the image goes after the last one; slots 3 and 13 share the record that gets it.
    const fx::Bytes added = fx::Wav(90, 22050, 40);
    Result r = Run({"add", a, "3", Write("added.wav", added)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 3: added sample 2 (" + std::to_string(added.size()) + " bytes); wrote " +
                         a + "\n");
    images.push_back(added);
    expectUnchangedB();
    Seen aNow = Look(a);
    EXPECT_EQ(aNow.bytes, (std::vector<fx::Bytes>{w[4], w[0], added, w[5], w[1]}));
    EXPECT_EQ(aNow.samples["samples"][2]["slots"], Json({3, 13}));
    EXPECT_EQ(aNow.samples["sample_count"], 5);

    // replace: only a's number changes; b still names the old image.
    const fx::Bytes replacing = fx::Wav(95, 22050, 41);
    r = Run({"replace", a, "4", Write("replacing.wav", replacing)});
    ASSERT_EQ(r.status, 0) << r.err;
    images.push_back(replacing);
    expectUnchangedB();
    EXPECT_EQ(Look(a).bytes, (std::vector<fx::Bytes>{w[4], w[0], added, w[5], replacing}));

    // A WAV that MAIN.SFX holds already is taken from there.
    r = Run({"add", a, "20", Write("again.wav", w[3])});
    ASSERT_EQ(r.status, 0) << r.err;
    expectUnchangedB();
    EXPECT_EQ(Look(a).bytes, (std::vector<fx::Bytes>{w[4], w[0], added, w[5], replacing, w[3]}));

    // copy from a level of another game: its samples come from that game's MAIN.SFX.
    fs::create_directory(dir / "other");
    const fx::Bytes theirs = fx::Wav(33, 22050, 50);
    Write("other/MAIN.SFX", fx::MainSfx({theirs, w[0]}));
    const std::string other = Level(GameLevel(2, {1, 0, 0, 1}), "other/o.tr2");
    r = Run({"copy", other, "3", a, "--to", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slot 3 of " + other + " -> slot 30 of " + a +
                         ": new record 3, samples 6-7 added"),
              std::string::npos)
        << r.out;
    images.push_back(theirs);  // the other image is w[0], already here
    expectUnchangedB();
    EXPECT_EQ(Look(a).bytes,
              (std::vector<fx::Bytes>{w[4], w[0], added, w[5], replacing, w[3], w[0], theirs}));

    // import: an edited file of an exported folder is appended too.
    ASSERT_EQ(Run({"export", a, dir / "folder"}).status, 0);
    const fx::Bytes edited = fx::Wav(70, 22050, 60);
    fx::WriteFile(dir / "folder/004_LARA_LAND/0.wav", edited);
    r = Run({"import", a, dir / "folder"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slot 4: replaced by 004_LARA_LAND/0.wav"), std::string::npos) << r.out;
    images.push_back(edited);
    expectUnchangedB();
    EXPECT_EQ(Look(a).bytes,
              (std::vector<fx::Bytes>{w[4], w[0], added, edited, replacing, w[3], w[0], theirs}));
}

// --sfx names the MAIN.SFX a command reads and appends to, for every command that writes
// one; the one beside the level stays as it is.
TEST_F(Game, SfxOptionNamesTheFileThatIsWritten) {
    fs::create_directory(dir / "copy");
    fs::copy_file(dir / "game/MAIN.SFX", dir / "copy/MAIN.SFX");
    const std::string sfx = dir / "copy/MAIN.SFX";
    const fx::Bytes beside = Sfx();
    const fx::Bytes one = fx::Wav(81, 22050, 70), two = fx::Wav(82, 22050, 71);
    std::vector<fx::Bytes> images = GameImages();
    Result r = Run({"add", a, "4", Write("one.wav", one), "--sfx", sfx});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"replace", a, "0", Write("two.wav", two), "--sfx", sfx});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"copy", b, "4", a, "--to", "40", "--sfx", sfx});
    ASSERT_EQ(r.status, 0) << r.err;
    images.insert(images.end(), {one, two});
    EXPECT_EQ(fx::ReadFile(sfx), fx::MainSfx(images));
    EXPECT_EQ(Sfx(), beside);
    r = Run({"extract", a, "--slot", "4", "-o", dir / "four", "--sfx", sfx});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fx::ReadFile(clitest::SampleFile(dir / "four", 4)), one);
}

// A MAIN.SFX that is missing, damaged or read-only, and a file that is no WAV image:
// refused naming the file, before anything is written.
TEST_F(Game, RefusalsNameTheFileAndWriteNothing) {
    const std::string sfx = dir / "game/MAIN.SFX";
    const std::string wav = Write("new.wav", fx::Wav(50, 22050, 80));
    const std::string junk = Write("junk.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    ASSERT_EQ(Run({"export", a, dir / "folder"}).status, 0);
    fx::WriteFile(dir / "folder/004_LARA_LAND/0.wav", fx::Wav(51, 22050, 81));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"missing",
         [&] { fs::remove(sfx); },
         {"add", a, "3", wav},
         {"MAIN.SFX, which was not found", dir / "game"}},
        {"damaged",
         [&] { fs::resize_file(sfx, fs::file_size(sfx) - 5); },
         {"replace", a, "0", wav},
         {sfx, "is damaged"}},
        {"read-only",
         [&] { ::chmod(sfx.c_str(), 0444); },
         {"add", a, "20", wav},
         {sfx, "which cannot be written"}},
        {"read-only, import",
         [&] { ::chmod(sfx.c_str(), 0444); },
         {"import", a, dir / "folder"},
         {sfx, "which cannot be written"}},
        {"read-only, copy",
         [&] { ::chmod(sfx.c_str(), 0444); },
         {"copy", b, "4", a, "--to", "9"},
         {sfx, "which cannot be written"}},
        {"not a WAV image, as it is",
         [] {},
         {"add", a, "3", junk, "--as-is"},
         {junk, sfx, "that is not WAV"}},
    };
    const fx::Bytes level = fx::ReadFile(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("game/MAIN.SFX", fx::MainSfx(GameImages()));
        ::chmod(sfx.c_str(), 0644);
        c.prepare();
        const fx::Bytes before = fs::exists(sfx) ? fx::ReadFile(sfx) : fx::Bytes{};
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        for (const std::string& part : c.said)
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
        EXPECT_EQ(fx::ReadFile(a), level);
        EXPECT_EQ(fs::exists(sfx) ? fx::ReadFile(sfx) : fx::Bytes{}, before);
    }
    // The records of a level without a usable MAIN.SFX still change.
    ::chmod(sfx.c_str(), 0444);
    const Result r = Run({"set", a, "4", "--volume", "10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(fx::ReadFile(a), level);
}

// An add reads MAIN.SFX once and writes it once: with a MAIN.SFX of 4 MB, the program reads
// little more than that, the level and the WAV file.
TEST_F(Game, AnAddReadsMainSfxOnce) {
    std::vector<fx::Bytes> images = GameImages();
    for (int i = 0; i < 40; ++i) images.push_back(fx::Wav(50000, 22050, std::uint8_t(100 + i)));
    Write("game/MAIN.SFX", fx::MainSfx(images));
    const auto sfxBytes = static_cast<long long>(fs::file_size(dir / "game/MAIN.SFX"));
    const std::string wav = Write("new.wav", fx::Wav(50, 22050, 90));
    const Result r = Run({"add", a, "20", wav});
    ASSERT_EQ(r.status, 0) << r.err;
    if (r.readBytes < 0) GTEST_SKIP() << "/proc gives no count of the bytes read here";
    const long long others = static_cast<long long>(fs::file_size(a) + fs::file_size(wav));
    EXPECT_GE(r.readBytes, sfxBytes);
    EXPECT_LT(r.readBytes, sfxBytes + others + (1 << 20)) << "MAIN.SFX is read more than once";
}

// Another program appending to MAIN.SFX while an add runs (holding the file, as our
// programs do while they write it): the add waits for it, then appends behind its image,
// so that both images stay and the level names its own.
TEST_F(Game, AnAddWaitsForAnotherProgramWritingMainSfx) {
    std::vector<fx::Bytes> images = GameImages();
    const fx::Bytes theirs = fx::Wav(60, 22050, 77), ours = fx::Wav(70, 22050, 88);
    const std::string wav = Write("new.wav", ours);
    const std::string sfx = dir / "game/MAIN.SFX";
    Result r;
    std::thread add;
    {
        const TFileLock held(sfx);
        ASSERT_TRUE(held.Held());
        add = std::thread([&] { r = Run({"add", a, "20", wav}); });
        // Long enough for the add to reach its write of MAIN.SFX, which it must not make.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_TRUE(Sfx() == fx::MainSfx(images)) << "the add wrote MAIN.SFX while it was held";
        images.push_back(theirs);
        fx::WriteFile(sfx, fx::MainSfx(images));
    }
    add.join();
    ASSERT_EQ(r.status, 0) << r.err;
    images.push_back(ours);
    EXPECT_TRUE(Sfx() == fx::MainSfx(images)) << "an image was lost";
    const Seen seen = Look(a);
    EXPECT_EQ(std::count(seen.bytes.begin(), seen.bytes.end(), ours), 1);
    EXPECT_EQ(std::count(seen.bytes.begin(), seen.bytes.end(), theirs), 0);
}

}  // namespace
