// What quenvar-cli tells about itself: --version, and the manual page and bash completion
// the build writes from its command-line description. Both are checked against --help, so
// that a command or option that --help shows and they leave out (an option group, a
// command added later) is caught.
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli_harness.h"

namespace {

using clitest::Cli;
using Names = std::set<std::string>;

struct Help {
    Names positionals, options;  // as the help lists them: "LEVEL", "-o", "--output"
    std::string description;     // its first line
};

// Reads a --help text: the first line is the description; under "Positionals:" each entry's
// first word; under "Options:" (and option groups, indented further) each entry's names.
Help ParseHelp(const std::string& text) {
    Help h;
    std::istringstream lines(text);
    std::string line, section;
    std::getline(lines, h.description);
    while (std::getline(lines, line)) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        if (indent == 0 && line.back() == ':') section = line;
        if (indent == 0 || indent > 4) continue;  // headings and continued descriptions
        const std::string first = line.substr(indent, line.find(' ', indent) - indent);
        if (section == "Positionals:") {
            h.positionals.insert(first);
        } else if (first[0] == '-') {
            std::istringstream names(first);
            for (std::string n; std::getline(names, n, ',');) h.options.insert(n);
        }
    }
    return h;
}

// The commands listed by the program's --help.
std::vector<std::string> Commands(const std::string& help) {
    std::vector<std::string> commands;
    std::istringstream lines(help);
    std::string line;
    bool in = false;
    while (std::getline(lines, line)) {
        if (line == "Subcommands:") {
            in = true;
        } else if (in && line.rfind("  ", 0) == 0) {
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (in) {
            break;
        }
    }
    return commands;
}

// The roff source as the words a reader sees: minus signs and font changes undone.
std::string Plain(std::string roff) {
    roff = std::regex_replace(roff, std::regex(R"(\\f[BIR])"), "");
    return std::regex_replace(roff, std::regex(R"(\\-)"), "-");
}

// The part of the page about one command: from its subsection heading to the next heading.
std::string Section(const std::string& page, const std::string& command) {
    const std::size_t start = page.find("\n.SS \"" + command + " ");
    if (start == std::string::npos) return "";
    const std::size_t end = page.find("\n.S", start + 1);
    return page.substr(start, end - start);
}

class Manual : public Cli {
  protected:
    // What bash's completion of quenvar-cli offers for the words typed so far (the last one
    // being completed), sorted.
    Names Complete(const std::vector<std::string>& words) {
        std::string script = "source '" + std::string(QUENVAR_COMPLETION) + "'\nCOMP_WORDS=(";
        for (const std::string& w : words) script += " '" + w + "'";
        script += " )\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                  "\n_quenvar_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        const std::string file = Write("complete.sh", fx::Bytes(script.begin(), script.end()));
        const clitest::Result r = clitest::RunProgram("/bin/bash", {file}, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        Names offered;
        std::istringstream lines(r.out);
        for (std::string l; std::getline(lines, l);)
            if (!l.empty()) offered.insert(l);
        return offered;
    }
};

// Every command of --help has its part of the page, with the description --help gives it,
// every argument and every option its --help lists (option groups included); the page is
// the one the program writes now and renders without a warning.
TEST_F(Manual, PageHoldsEveryCommandArgumentAndOptionOfTheHelp) {
    const fx::Bytes built = fx::ReadFile(QUENVAR_MAN);
    const std::string page = clitest::Text(built);
    const clitest::Result now = Run({"--man"});
    ASSERT_EQ(now.status, 0) << now.err;
    EXPECT_EQ(now.out, page);

    const clitest::Result help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::vector<std::string> commands = Commands(help.out);
    ASSERT_GE(commands.size(), 13u) << help.out;
    const std::string plain = Plain(page);
    EXPECT_NE(plain.find(ParseHelp(help.out).description), std::string::npos);
    EXPECT_NE(plain.find("--version"), std::string::npos);
    for (const std::string& command : commands) {
        const clitest::Result r = Run({command, "--help"});
        ASSERT_EQ(r.status, 0) << command;
        const Help h = ParseHelp(r.out);
        const std::string section = Plain(Section(page, command));
        ASSERT_NE(section, "") << command << " has no part of the page";
        EXPECT_NE(section.find("\n" + h.description + "\n"), std::string::npos) << command;
        for (const std::string& p : h.positionals)
            EXPECT_NE(section.find("\n" + p), std::string::npos) << command << " " << p;
        for (const std::string& o : h.options) {
            if (o == "-h" || o == "--help") continue;  // told once for every command
            EXPECT_TRUE(std::regex_search(section, std::regex("\n(-\\w, )?" + o + "\\b")))
                << command << " " << o;
        }
    }

    const std::string copy = dir / "quenvar-cli.1";
    fx::WriteFile(copy, built);
    const clitest::Result groff =
        clitest::RunProgram("/usr/bin/groff", {"-man", "-ww", "-z", copy}, dir);
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.err, "");
}

// The completion offers the commands, then a command's own options (those of its option
// groups too, never the hidden ones), exactly the names its --help lists; nothing after an
// option that takes a number.
TEST_F(Manual, CompletionOffersTheCommandsAndEachCommandsOptions) {
    const clitest::Result help = Run({"--help"});
    const std::vector<std::string> commands = Commands(help.out);
    EXPECT_EQ(Complete({"quenvar-cli", ""}), Names(commands.begin(), commands.end()));
    EXPECT_EQ(Complete({"quenvar-cli", "--"}), (Names{"--help", "--lang", "--version"}));
    for (const std::string& command : commands) {
        const Help h = ParseHelp(Run({command, "--help"}).out);
        EXPECT_EQ(Complete({"quenvar-cli", command, "level.tr4", "-"}), h.options) << command;
    }
    const std::map<std::vector<std::string>, Names> cases = {
        {{"quenvar-cli", "ex"}, {"export", "extract"}},
        {{"quenvar-cli", "extract", "--s"}, {"--sample", "--sfx", "--slot"}},
        {{"quenvar-cli", "set", "a.tr4", "b.tr4", "--no-"},
         {"--no-loop", "--no-panning", "--no-pitch", "--no-radio", "--no-variable"}},
        {{"quenvar-cli", "set", "a.tr4", "--volume", ""}, {}},
        {{"quenvar-cli", "--json", "dump", "--j"}, {"--json"}},
        {{"quenvar-cli", "nosuchcommand", "--"}, {}},
    };
    for (const auto& [words, offered] : cases)
        EXPECT_EQ(Complete(words), offered) << words[1] << " ... '" << words.back() << "'";
}

// Both programs print their name, the project's version and, built from a git checkout,
// the commit; the window's needs no display.
TEST_F(Manual, VersionNamesTheProjectVersionAndTheCommit) {
    const bool fromGit = std::filesystem::exists(std::string(QUENVAR_SOURCE_DIR) + "/.git");
    const std::string commit = fromGit ? " \\(commit [0-9a-f]{12}(-modified)?\\)" : "";
    std::vector<std::pair<std::string, std::string>> programs = {{QUENVAR_CLI, "quenvar-cli"}};
#ifdef QUENVAR_WINDOW
    programs.emplace_back(QUENVAR_WINDOW, "quenvar");
#endif
    for (const auto& [exe, name] : programs) {
        const clitest::Result r = clitest::RunProgram(
            exe, {"--version"}, dir, {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        const std::regex line(name + " " +
                              std::regex_replace(QUENVAR_VERSION, std::regex("\\."), "\\.") +
                              commit + "\n");
        EXPECT_TRUE(std::regex_match(r.out, line)) << r.out;
        EXPECT_EQ(r.err, "") << name;
    }
}

}  // namespace
