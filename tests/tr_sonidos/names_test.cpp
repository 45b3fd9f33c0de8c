// The slot-name file: line rules ("/FIN", the five skipped characters, at most 100
// characters, line ends, 8-bit bytes), the limit of 501 names, and where the file is
// looked up (beside the program, or in ../share/quenvar/ beside it; never the current
// folder), and the names file of each layout with its fallback to SFX_TR4.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/exceptions.h"
#include "platform/platform.h"
#include "trformato/soundnames.h"

namespace {

namespace fs = std::filesystem;

// Runs in another current folder for its lifetime.
class InFolder {
  public:
    // The constructor records the folder that is current before switching, so the destructor can
    // restore it when the object leaves scope. This holds whichever way the test body ends.
    explicit InFolder(const std::string& folder) : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(old_); }

  private:
    // The folder that was current when the object was built.
    fs::path old_;
};

// Missing parent folders are created first, so a test can write deep paths such as
// app/share/quenvar/ into a fresh temporary folder. Binary mode writes "\r\n", a lone "\r" and
// 8-bit bytes to the file exactly as given.
void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each entry is filled with "old<i>", so an entry the loader left alone can be told from one it
// set, even one set to "". The default of 501 entries covers indexes 0 to 500.
std::vector<std::string> OldNames(std::size_t n = 501) {
    std::vector<std::string> names(n);
    for (std::size_t i = 0; i < n; ++i) names[i] = "old" + std::to_string(i);
    return names;
}

struct Case {
    const char* name;
    std::string text;
    std::map<int, std::string> set;  // entries that change; all others keep "old<i>"
};

TEST(LoadSoundNames, LineRules) {
    // Builds 105 printable characters running from '!' to 'z' and repeating every 90. The cut at
    // 100 therefore keeps a known prefix.
    const std::string x105 = [] {
        std::string s;
        for (int i = 0; i < 105; ++i) s += static_cast<char>('!' + i % 90);
        return s;
    }();
    const Case cases[] = {
        {"first line /FIN", "/FIN\n000: A\n", {}},
        {"three names, lines after /FIN ignored",
         "000: A\n001: Bb\n002: C c\n/FIN\n003: D\n",
         {{0, "A"}, {1, "Bb"}, {2, "C c"}}},
        {"five characters or fewer",
         "12345\n123456\nabc\n\n/FIN",
         {{0, ""}, {1, "6"}, {2, ""}, {3, ""}}},
        {"at most 100 characters", "000: " + x105 + "\n/FIN\n", {{0, x105.substr(0, 100)}}},
        {"/FIN only exactly",
         "/FIN \n/fin\n FIN\n003: X\n/FIN\r\n005: Y\n",
         {{0, ""}, {1, ""}, {2, ""}, {3, "X"}}},
        {"line ends",
         "000: A\r\n001: B\n002: C\rD\n003:\rE F\n004: G\r\r\n005: H\r",
         {{0, "A"}, {1, "B"}, {2, "CD"}, {3, " F"}, {4, "G"}, {5, "H"}}},
        {"8-bit bytes kept",
         "000: \xE1\xF1\x80\xFF\xA0 \x81\n/FIN\n",
         {{0, "\xE1\xF1\x80\xFF\xA0 \x81"}}},
        {"no /FIN", "000: A\n001: B", {{0, "A"}, {1, "B"}}},
        {"empty file", "", {}},
    };
    // Each case gets a fresh folder, so one case's file cannot reach the next.
    for (const Case& c : cases) {
        fx::TempDir dir;
        Write(dir / "bin/SFX_TR4.txt", c.text);
        std::vector<std::string> names = OldNames();
        // The third argument is a program path, so SFX_TR4.txt is looked up in bin/, beside it.
        LoadSoundNames(names, 500, dir / "bin/quenvar");
        std::vector<std::string> expected = OldNames();
        for (const auto& [i, name] : c.set) expected[static_cast<std::size_t>(i)] = name;
        EXPECT_EQ(names, expected) << c.name;
    }
}

// The file has 600 numbered lines and the vector has 600 entries. Only entries 0 to 500 change,
// with or without a closing "/FIN", so 500 is the highest index written, inclusive.
TEST(LoadSoundNames, NoNamePastTheHighestIndex) {
    for (bool fin : {false, true}) {
        fx::TempDir dir;
        std::string text;
        for (int i = 0; i < 600; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "%03d: name%d\n", i, i);
            text += line;
        }
        if (fin) text += "/FIN\n";
        Write(dir / "bin/SFX_TR4.txt", text);
        std::vector<std::string> names = OldNames(600);
        LoadSoundNames(names, 500, dir / "bin/quenvar");
        for (int i = 0; i < 600; ++i)
            EXPECT_EQ(names[static_cast<std::size_t>(i)],
                      i <= 500 ? "name" + std::to_string(i) : "old" + std::to_string(i))
                << i;
    }
}

TEST(LoadSoundNames, FoundBesideTheProgramNotInTheCurrentFolder) {
    fx::TempDir dir;
    // A names file in the current folder, which must never be picked up.
    Write(dir / "cwd/SFX_TR4.txt", "000: current folder\n/FIN\n");
    InFolder cwd(dir / "cwd");
    const std::string program = dir / "app/bin/quenvar";
    // Creates app/bin and an empty program file there. The lookup starts from the program's
    // folder.
    Write(program, "");

    // Installed: only in ../share/quenvar/ beside the program.
    Write(dir / "app/share/quenvar/SFX_TR4.txt", "000: installed\n/FIN\n");
    std::vector<std::string> names = OldNames();
    LoadSoundNames(names, 500, program);
    EXPECT_EQ(names[0], "installed");

    // Beside the program it wins.
    Write(dir / "app/bin/SFX_TR4.txt", "000: beside\n/FIN\n");
    // names is not reset before this second load. Entry 1 still reads "old1" because the new file
    // names only entry 0.
    LoadSoundNames(names, 500, program);
    EXPECT_EQ(names[0], "beside");
    EXPECT_EQ(names[1], "old1");

    // Neither: the file in the current folder is not taken.
    fs::remove(dir / "app/bin/SFX_TR4.txt");
    fs::remove(dir / "app/share/quenvar/SFX_TR4.txt");
    names = OldNames();
    try {
        LoadSoundNames(names, 500, program);
        // This line is reached only if LoadSoundNames returns instead of throwing.
        ADD_FAILURE() << "no error for a missing names file";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    // A missing file is reported before any entry is written.
    EXPECT_EQ(names, OldNames());
}

// A layout's own names file wins wherever it is found; without one, SFX_TR4.txt serves.
TEST(LoadSoundNames, TheLayoutsFileThenSfxTr4) {
    fx::TempDir dir;
    const std::string program = dir / "app/bin/quenvar";
    Write(program, "");
    Write(dir / "app/bin/SFX_TR4.txt", "000: four\n001: FOUR\n/FIN\n");
    Write(dir / "app/share/quenvar/SFX_TR2.txt", "000: two\n/FIN\n");
    std::vector<std::string> names = OldNames();
    LoadSoundNames(names, 500, program, "SFX_TR2.txt");
    EXPECT_EQ(names[0], "two");
    EXPECT_EQ(names[1], "old1");
    // The path comes back as "bin/../share/...", not normalised, and it is compared as an exact
    // string.
    EXPECT_EQ(FindSoundNamesFile(program, "SFX_TR2.txt"),
              dir / "app/bin/../share/quenvar/SFX_TR2.txt");

    names = OldNames();
    // No SFX_TR3.txt exists anywhere, so SFX_TR4.txt beside the program is used instead.
    LoadSoundNames(names, 500, program, "SFX_TR3.txt");
    EXPECT_EQ(names[0], "four");
    EXPECT_EQ(names[1], "FOUR");

    fs::remove(dir / "app/bin/SFX_TR4.txt");
    names = OldNames();
    EXPECT_THROW(LoadSoundNames(names, 500, program, "SFX_TR3.txt"), EInOutError);
    EXPECT_EQ(names, OldNames());
}

// The files shipped with the program, one per layout: one "NNN: " line per slot of the
// layout, then "/FIN".
TEST(LoadSoundNames, ShippedFilesBesideTheExecutable) {
    const std::string program = ExecutablePath();
    struct Case {
        const char* file;
        int lines;
        int slot;
        const char* name;  // a slot whose name tells the layouts apart
    };
    const Case cases[] = {{"SFX_TR1.txt", 256, 0, "LARA_FOOTSTEPS"},
                          {"SFX_TR2.txt", 370, 20, "LARA_TREAD"},
                          {"SFX_TR3.txt", 370, 20, "ICKET_BARRIER"},
                          {"SFX_TR4.txt", 370, 20, "METAL_SCRAPE_LOOP"},
                          {"SFX_TR5.txt", 450, 409, "GGOD_ATTACK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // ExecutablePath() is the test binary itself, so the shipped files must sit beside it.
        std::ifstream in(fs::path(program).parent_path() / c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file << " is not beside " << program;
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            // Every line, "/FIN" included, must end in CR LF. The CR is then removed so the prefix
            // and "/FIN" checks see bare text.
            EXPECT_EQ(line.back(), '\r') << "line " << n;  // CR LF, as the TR4 file
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == "/FIN") break;
            char prefix[8];
            std::snprintf(prefix, sizeof prefix, "%03d: ", n);
            // Line n must begin with n in three digits and ": ", for example "020: " for slot 20.
            EXPECT_EQ(line.substr(0, 5), prefix) << "line " << n;
            ++n;
        }
        // line is "/FIN" only when the loop stopped at it rather than at the end of the file.
        EXPECT_EQ(line, "/FIN");
        EXPECT_EQ(n, c.lines);

        std::vector<std::string> names = OldNames();
        LoadSoundNames(names, 500, program, c.file);
        int named = 0;
        for (int i = 0; i < c.lines; ++i) named += !names[static_cast<std::size_t>(i)].empty();
        // With integer division, 370 lines give 277, so at least 278 must be named; 256 lines give
        // 192.
        EXPECT_GT(named, c.lines * 3 / 4);
        EXPECT_EQ(names[static_cast<std::size_t>(c.slot)], c.name);
        // The entry just past the layout's last slot stays untouched, so the file names no more
        // slots than its layout has.
        EXPECT_EQ(names[static_cast<std::size_t>(c.lines)], "old" + std::to_string(c.lines));
    }
}

}  // namespace
