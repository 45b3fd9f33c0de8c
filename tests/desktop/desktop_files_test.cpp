// The level files' MIME description, put through the desktop's own tool into a MIME
// database as an installed package is, then asked about level files of every layout the
// way a file manager asks; and the desktop entry that offers the program for those types.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QFile>
#include <QMimeDatabase>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "fixtures/fixtures.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs a command line through the shell (arguments quoted by the caller).
Ran RunShell(const std::string& command) {
    Ran r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string kMimeFile = std::string(QUENVAR_DATA) + "/quenvar-levels.xml";
const std::string kDesktopEntry = std::string(QUENVAR_DATA) + "/quenvar.desktop";

// The types the MIME description defines.
std::set<std::string> DefinedTypes() {
    QFile file(QString::fromStdString(kMimeFile));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::set<std::string> types;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("mime-type"))
            types.insert(xml.attributes().value(QLatin1String("type")).toString().toStdString());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return types;
}

// The value of key in the desktop entry's main group.
std::string EntryValue(const std::string& key) {
    const fx::Bytes bytes = fx::ReadFile(kDesktopEntry);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

class DesktopFiles : public ::testing::Test {
  protected:
    // A MIME database made from the description alone, searched before the system's, and
    // nothing of the user's: set once, before the first question to Qt's database.
    static void SetUpTestSuite() {
        share_ = new fx::TempDir;
        fs::create_directories(*share_ / "mime/packages");
        fs::copy_file(kMimeFile, *share_ / "mime/packages/quenvar-levels.xml");
        const Ran r = RunShell("update-mime-database '" + *share_ / "mime" + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_TRUE(fs::exists(*share_ / "mime/mime.cache"));
        setenv("XDG_DATA_HOME", (*share_ / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (share_->Path() + ":/usr/share").c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete share_;
        share_ = nullptr;
    }
    static fx::TempDir* share_;
    fx::TempDir files;
};
fx::TempDir* DesktopFiles::share_ = nullptr;

fx::Bytes LevelOf(int kind, bool wrapped = false) {
    fx::Spec s = kind == 5 ? fx::TypicalTR5() : fx::Spec{};
    s.Kind = kind;
    s.Wrapped = wrapped;
    return fx::Build(s).Bytes;
}

// A file manager finds each layout by its name (any case) and TR4/TR5 levels also by their
// first bytes; a .trc level, whose first bytes are a TR4 level's, keeps its own type.
TEST_F(DesktopFiles, LevelFilesAreKnownByNameAndByFirstBytes) {
    struct Case {
        std::string name;
        fx::Bytes bytes;
        std::string type;
    };
    const fx::Bytes junk = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 0, 0, 0xFF, 0x17};
    const std::vector<Case> cases = {
        {"level.phd", LevelOf(1), "application/x-tr1-level"},
        {"LEVEL.PHD", LevelOf(1), "application/x-tr1-level"},
        {"level.tr2", LevelOf(2), "application/x-tr2-level"},
        {"tr3level.TR2", LevelOf(3), "application/x-tr2-level"},
        {"level.tr4", LevelOf(4), "application/x-tr4-level"},
        {"wrapped.tr4", LevelOf(4, true), "application/x-tr4-level"},
        {"level.trc", LevelOf(5), "application/x-tr5-level"},
        {"no-extension", LevelOf(4), "application/x-tr4-level"},
        {"tr5-no-extension", LevelOf(5), "application/x-tr4-level"},
        {"renamed.dat", LevelOf(4), "application/x-tr4-level"},
    };
    QMimeDatabase db;
    for (const Case& c : cases) {
        const std::string path = files / c.name;
        fx::WriteFile(path, c.bytes);
        EXPECT_EQ(db.mimeTypeForFile(QString::fromStdString(path)).name().toStdString(), c.type)
            << c.name;
    }
    // Bytes that are no level, and a TR1 level without its name, are not taken for one.
    const std::set<std::string> ours = DefinedTypes();
    for (const auto& [name, bytes] : {std::pair{"junk", junk}, {"tr1-no-extension", LevelOf(1)}}) {
        fx::WriteFile(files / name, bytes);
        const std::string type =
            db.mimeTypeForFile(QString::fromStdString(files / name)).name().toStdString();
        EXPECT_EQ(ours.count(type), 0u) << name << " taken for " << type;
    }
}

// The desktop entry offers the program for exactly the level types, takes several files at
// once (the program opens the first and says so) and passes the desktop's validator.
TEST_F(DesktopFiles, DesktopEntryOffersTheProgramForTheLevelTypes) {
    std::set<std::string> listed;
    std::istringstream types(EntryValue("MimeType"));
    for (std::string t; std::getline(types, t, ';');)
        if (!t.empty()) listed.insert(t);
    EXPECT_EQ(listed, DefinedTypes());
    EXPECT_EQ(listed.count("application/octet-stream"), 0u);
    EXPECT_EQ(EntryValue("Exec"), "quenvar %F");

    const Ran r = RunShell("desktop-file-validate '" + kDesktopEntry + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");  // not even a hint
}

}  // namespace
