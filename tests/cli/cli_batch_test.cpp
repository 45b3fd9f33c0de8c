// quenvar-cli over several levels at once: each level on its own, a failure reported and
// passed by, the exit status 1 when any failed, where the levels are written, one JSON
// document for several dumps, and the progress line on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "cli_harness.h"
#include "fixtures/fixtures.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using namespace clitest;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

class CliBatch : public ::testing::Test {
  protected:
    fx::TempDir dir;
    Result Run(const std::vector<std::string>& args) { return RunProgram(QUENVAR_CLI, args, dir); }
    std::string Level(const fx::Spec& spec, const std::string& name) {
        std::string path = dir / name;
        fs::create_directories(fs::path(path).parent_path());
        fx::WriteFile(path, fx::Build(spec).Bytes);
        return path;
    }
    static fx::Spec Tr1() {
        fx::Spec s;
        s.Kind = 1;
        s.SoundMap.assign(256, -1);
        s.SoundMap[0] = 0;
        s.Details = {{0, 0x00, 0x7F, 0xFF, 0x7F, 1 << 2}};
        s.Samples = {fx::Wav8(40, 22050, 1)};
        return s;
    }
    static fx::Spec BadTag() {
        fx::Spec s;
        s.Kind = 2;
        s.Tag = 0x12345678;
        return s;
    }
};

// Two good levels around two that fail (a file the reader refuses, a missing file): every
// batch command does the good ones, reports each failure once with its file, changes no
// failed file and exits 1.
TEST_F(CliBatch, AFailingLevelStopsNoOther) {
    const fs::path into = dir / "into";
    fs::create_directories(into);
    struct Case {
        std::vector<std::string> command;  // the levels follow
        std::vector<std::string> after;
        std::string doneLine;  // part of the line of each level done
    };
    const Case cases[] = {
        {{"mute"}, {}, "muted "},
        {{"set"}, {"0", "--volume", "10"}, "; wrote "},
        {{"resave"}, {"--into", into}, "wrote " + into.string() + "/"},
        {{"dump"}, {}, "kind: "},
        {{"samples"}, {}, "level format: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0]);
        const std::string a = Level(fx::TypicalTR4(), "a.tr4"), z = Level(Tr1(), "z.phd");
        const std::string bad = Level(BadTag(), "bad.tr2"), missing = dir / "missing.tr4";
        const fx::Bytes badBefore = fx::ReadFile(bad);
        std::vector<std::string> args = c.command;
        for (const auto& l : {a, bad, missing, z}) args.push_back(l);
        args.insert(args.end(), c.after.begin(), c.after.end());
        Result r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(fx::ReadFile(bad) == badBefore);
        EXPECT_FALSE(fs::exists(missing));
        // Each failure once, with its file; the reader's own message as well.
        EXPECT_EQ(Count(r.err, "quenvar-cli: error: "), 2u) << r.err;
        EXPECT_EQ(Count(r.err, "quenvar-cli: error: " + bad + ": refused: not a level file"), 1u)
            << r.err;
        EXPECT_EQ(Count(r.err, "quenvar-cli: error: " + missing + ": File not found\n"), 1u)
            << r.err;
        EXPECT_NE(r.err.find("Error: Error Reading File"), std::string::npos) << r.err;
        // No progress line: stderr is no terminal.
        EXPECT_EQ(r.err.find("[1/4]"), std::string::npos);
        // The good ones done, in order.
        EXPECT_EQ(Count(r.out, c.doneLine), 2u) << r.out;
        EXPECT_EQ(r.out.find(bad), std::string::npos) << r.out;
        if (c.command[0] != "resave") {
            EXPECT_LT(r.out.find(a), r.out.find(z)) << r.out;
        }
        if (c.command[0] == "mute") {
            for (const auto& l : {a, z}) {
                TR2_Nivel level;
                ASSERT_EQ(LoadLevel(level, l), LoadDone);
                for (const auto& d : level.SoundDetails) EXPECT_EQ(d.Volume, 0) << l;
            }
        }
        if (c.command[0] == "set") {
            EXPECT_NE(r.out.find("  0  LARA_FEET                 vol  10%"), std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("; wrote " + a + "\n"), std::string::npos) << r.out;
            TR2_Nivel level;
            ASSERT_EQ(LoadLevel(level, z), LoadDone);
            EXPECT_EQ(VolumeValue(SoundLayoutOf(level), level.SoundDetails[0]), 3277);
        }
        if (c.command[0] == "resave") {
            EXPECT_TRUE(fx::ReadFile(into / "a.tr4") == fx::ReadFile(a));
            EXPECT_TRUE(fx::ReadFile(into / "z.phd") == fx::ReadFile(z));
            EXPECT_FALSE(fs::exists(into / "bad.tr2"));
        }
    }
}

TEST_F(CliBatch, JsonOfSeveralLevelsIsOneDocument) {
    const std::string a = Level(fx::TypicalTR4(), "a.tr4"), z = Level(Tr1(), "z.phd");
    const std::string missing = dir / "missing.tr4";
    for (const char* command : {"dump", "samples"}) {
        SCOPED_TRACE(command);
        Result r = Run({command, "--json", a, missing, z});
        EXPECT_EQ(r.status, 1);
        Json all = Json::parse(r.out);
        ASSERT_TRUE(all.is_array());
        ASSERT_EQ(all.size(), 3u);
        const std::string key = std::string(command) == "dump" ? "dump" : "samples";
        // Each level's part is what the command prints for that level alone.
        for (auto [k, file] : {std::pair{0, a}, std::pair{2, z}}) {
            EXPECT_EQ(all[k]["file"], file);
            Result one = Run({command, "--json", file});
            ASSERT_EQ(one.status, 0) << one.err;
            EXPECT_EQ(all[k][key], Json::parse(one.out)) << file;
            EXPECT_FALSE(all[k].contains("error"));
        }
        EXPECT_EQ(all[1], (Json{{"file", missing}, {"error", missing + ": File not found"}}));
    }
}

// A file name that is not UTF-8 (here Latin-1) goes into the JSON with its invalid bytes
// replaced; the document is still printed whole.
TEST_F(CliBatch, JsonOfSeveralLevelsTakesANameThatIsNotUtf8) {
    const std::string good = Level(fx::TypicalTR4(), "good.tr4");
    const std::string latin = Level(fx::TypicalTR4(), "caf\xE9.tr4");
    const std::string gone = dir / "gone\xFF.tr4";
    const std::string replaced = dir / "caf\xEF\xBF\xBD.tr4",
                      goneReplaced = dir / "gone\xEF\xBF\xBD.tr4";
    for (const std::string command : {"dump", "samples"}) {
        SCOPED_TRACE(command);
        Result r = Run({command, "--json", good, latin, gone});
        EXPECT_EQ(r.status, 1);
        const Json all = Json::parse(r.out);
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0]["file"], good);
        EXPECT_EQ(all[1]["file"], replaced);
        EXPECT_EQ(all[1][command], all[0][command]);
        EXPECT_EQ(all[2],
                  (Json{{"file", goneReplaced}, {"error", goneReplaced + ": File not found"}}));
    }
}

// Where changed levels go: over themselves, into an existing folder (-o, --into), or, for
// one level, the file -o names as ever. Command lines that cannot say where are refused
// before any level is touched.
TEST_F(CliBatch, OutputsGoOverTheLevelsOrIntoAFolder) {
    const std::string a = Level(fx::TypicalTR4(), "a.tr4"),
                      b = Level(fx::TypicalTR4(), "sub/b.tr4");
    const std::string sameName = Level(fx::TypicalTR4(), "other/a.tr4");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const fx::Bytes original = fx::ReadFile(a);
    struct Refusal {
        std::vector<std::string> args;
        std::string message;
    };
    const Refusal refusals[] = {
        {{"mute", a, b, "-o", dir / "nofolder"},
         "with several levels, -o must name an existing folder"},
        {{"set", a, b, "0", "--loop", "-o", dir / "x.tr4"}, "-o must name an existing folder"},
        {{"mute", a, sameName, "-o", out}, "two levels named a.tr4"},
        {{"resave", a, b, dir / "c.tr4"}, "resave: give LEVEL OUT, or LEVEL... --into DIR"},
        {{"resave", a}, "resave: give LEVEL OUT"},
        {{"resave", a, "--into", dir / "nofolder"}, "--into must name an existing folder"},
        {{"set", a, "--volume", "5"}, "set: give LEVEL... SLOT"},
        {{"set", a, b, "zero", "--volume", "5"}, "SLOT: zero is not a slot number"},
    };
    for (const Refusal& c : refusals) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(fx::ReadFile(a) == original);
    EXPECT_FALSE(fs::exists(dir / "nofolder"));
    EXPECT_FALSE(fs::exists(dir / "x.tr4"));
    EXPECT_FALSE(fs::exists(dir / "c.tr4"));
    EXPECT_TRUE(fs::is_empty(out));

    // Into a folder, under their own names; the levels themselves unchanged.
    Result r = Run({"mute", a, b, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "muted 5 sound entries; wrote " + (out / "a.tr4").string() +
                         "\nmuted 5 sound entries; wrote " + (out / "b.tr4").string() + "\n");
    EXPECT_TRUE(fx::ReadFile(a) == original);
    // One level and a folder: into it as well.
    r = Run({"set", a, "1", "--volume", "0", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find("wrote")), "wrote " + (out / "a.tr4").string() + "\n");
    // Several in place.
    r = Run({"set", a, b, "5", "--no-pitch"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& l : {a, b}) {
        TR2_Nivel level;
        ASSERT_EQ(LoadLevel(level, l), LoadDone);
        EXPECT_EQ(level.SoundDetails[2].Flags, 1 << 2) << l;
    }
    // resave LEVEL OUT with a folder for OUT, and --into with one level.
    for (const auto& args : {std::vector<std::string>{"resave", a, out},
                             std::vector<std::string>{"resave", a, "--into", out}}) {
        fs::remove(out / "a.tr4");
        r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "wrote " + (out / "a.tr4").string() + "\n");
        EXPECT_TRUE(fx::ReadFile(out / "a.tr4") == fx::ReadFile(a));
    }
}

// Reads what the program wrote to the terminal of its stderr.
std::string Drain(int master) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    return text;
}

TEST_F(CliBatch, ProgressShowsOnATerminalForMoreThanAFewLevels) {
    std::vector<std::string> levels;
    for (char c = 'a'; c <= 'd'; ++c)
        levels.push_back(Level(fx::TypicalTR4(), {c, '.', 't', 'r', '4'}));
    for (std::size_t n : {std::size_t(3), std::size_t(4)}) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        const std::string terminal = ttyname(slave);
        fcntl(master, F_SETFL, O_NONBLOCK);
        std::vector<std::string> args = {"mute"};
        args.insert(args.end(), levels.begin(), levels.begin() + std::ptrdiff_t(n));
        Result r = RunProgram(QUENVAR_CLI, args, dir, {}, terminal);
        close(slave);
        const std::string shown = Drain(master);
        close(master);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Count(r.out, "muted 5 sound entries"), n);
        if (n <= 3) {
            EXPECT_EQ(shown, "");
            continue;
        }
        for (std::size_t i = 1; i <= n; ++i)
            EXPECT_NE(shown.find("[" + std::to_string(i) + "/4] " + levels[i - 1]),
                      std::string::npos)
                << shown;
        // The line is cleared at the end, leaving nothing behind.
        EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
        EXPECT_EQ(r.out.find('\r'), std::string::npos);
    }
}

}  // namespace
