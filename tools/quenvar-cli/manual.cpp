#include "manual.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

namespace cli {

namespace {

using Options = std::vector<const CLI::Option*>;

// Every command of app, in the order they were added; option groups are nameless
// subcommands and are not commands.
std::vector<const CLI::App*> Commands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* a) { return !a->get_name().empty(); });
}

std::vector<const CLI::App*> OptionGroups(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* a) { return a->get_name().empty(); });
}

// The options of app that a reader sees: not the help flag (told once for every command)
// and not hidden ones (an empty group).
Options Visible(const CLI::App& app, bool positional) {
    const CLI::Option* help = app.get_help_ptr();
    return app.get_options([&](const CLI::Option* o) {
        return o != help && !o->get_group().empty() && o->get_positional() == positional &&
               (positional || o->nonpositional());
    });
}

// Every option given by name in a command and its option groups, the command's help flag
// included (a group has a help flag of its own, which is never typed).
Options AllNamed(const CLI::App& command) {
    Options all = command.get_options(
        [](const CLI::Option* o) { return o->nonpositional() && !o->get_group().empty(); });
    for (const CLI::App* group : OptionGroups(command)) {
        Options more = Visible(*group, false);
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

bool TakesValue(const CLI::Option& o) {
    return o.get_type_size() != 0 && !o.get_type_name().empty();
}

// "INT:INT in [0 - 100]" -> "INT" and "INT in [0 - 100]".
std::pair<std::string, std::string> TypeAndCheck(const CLI::Option& o) {
    const std::string type = o.get_type_name();
    const std::size_t colon = type.find(':');
    if (colon == std::string::npos) return {type, ""};
    return {type.substr(0, colon), type.substr(colon + 1)};
}

std::vector<std::string> Names(const CLI::Option& o) {
    std::vector<std::string> names;
    for (const std::string& s : o.get_snames()) names.push_back("-" + s);
    for (const std::string& l : o.get_lnames()) names.push_back("--" + l);
    return names;
}

std::string PositionalName(const CLI::Option& o) {
    std::string name = o.get_name(true, false);
    if (o.get_expected_max() > 1) name += "...";
    return name;
}

// Text for roff: a backslash and a minus escaped (options are typed with minus signs), and
// every character outside ASCII as its Unicode number, so that the page reads the same
// whatever the reader's encoding. `quoted` escapes double quotes too, for a macro argument.
std::string Roff(const std::string& text, bool quoted = false) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '"' && quoted) {
            out += "\\(dq";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A UTF-8 sequence: its length from the lead byte, its bits into one number.
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            std::uint32_t code = length == 1 ? 0xFFFD : c & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
                if ((next & 0xC0) != 0x80) {
                    code = 0xFFFD;  // cut short: the bytes read so far stand for one mark
                    break;
                }
                code = (code << 6) | (next & 0x3F);
                ++i;
            }
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(code));
            out += buf;
        }
    }
    return out;
}

// Lines of text as roff paragraph text: a line that would start with a control character
// is protected, each line after the first starts a new paragraph.
void Paragraphs(std::ostream& out, const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (!first) out << ".PP\n";
        first = false;
        if (line[0] == '.' || line[0] == '\'') out << "\\&";
        out << Roff(line) << '\n';
    }
}

// An option or an argument: its name in bold (italic for an argument, and for the value an
// option takes), then its description and what limits it.
void Item(std::ostream& out, const CLI::Option& o) {
    out << ".TP\n";
    if (o.get_positional()) {
        out << "\\fI" << Roff(PositionalName(o)) << "\\fR\n";
    } else {
        std::string names;
        for (const std::string& n : Names(o)) names += (names.empty() ? "" : ", ") + Roff(n);
        out << "\\fB" << names << "\\fR";
        if (TakesValue(o)) out << " \\fI" << Roff(TypeAndCheck(o).first) << "\\fR";
        out << '\n';
    }
    std::string text = o.get_description();
    const std::string check = TypeAndCheck(o).second;
    if (!check.empty()) text += " (" + check + ")";
    if (o.get_required() && !o.get_positional()) text += " (required)";
    for (const CLI::Option* other : o.get_excludes())
        text += " (not with " + other->get_name(false, false) + ")";
    Paragraphs(out, text);
}

std::string GroupRule(const CLI::App& group) {
    const std::size_t min = group.get_require_option_min(), max = group.get_require_option_max();
    if (min > 0 && min == max) return "exactly " + std::to_string(min) + " of these";
    if (min > 0) return "at least " + std::to_string(min) + " of these";
    if (max > 0) return "at most " + std::to_string(max) + " of these";
    return "";
}

// "extract [OPTIONS] LEVEL"
std::string Usage(const CLI::App& command) {
    std::string usage = command.get_name() + " [OPTIONS]";
    for (const CLI::Option* p : Visible(command, true)) {
        const std::string name = PositionalName(*p);
        usage += " " + (p->get_required() ? name : "[" + name + "]");
    }
    return usage;
}

void Command(std::ostream& out, const CLI::App& command) {
    out << ".SS \"" << Roff(Usage(command), true) << "\"\n";
    Paragraphs(out, command.get_description());
    for (const CLI::Option* p : Visible(command, true)) Item(out, *p);
    for (const CLI::Option* o : Visible(command, false)) Item(out, *o);
    for (const CLI::App* group : OptionGroups(command)) {
        out << ".PP\n";
        std::string title = group->get_description();
        const std::string rule = GroupRule(*group);
        if (!rule.empty()) title += " (" + rule + ")";
        Paragraphs(out, title + ":");
        out << ".RS\n";
        for (const CLI::Option* o : Visible(*group, false)) Item(out, *o);
        out << ".RE\n";
    }
    // A command takes its parent's footer when it is made; only its own says more.
    if (!command.get_footer().empty() &&
        command.get_footer() != command.get_parent()->get_footer()) {
        out << ".PP\n";
        Paragraphs(out, command.get_footer());
    }
}

// "The name of the page - what it does", lowercase and without a full stop, as man pages
// put it.
std::string Summary(const std::string& description) {
    std::string s = description;
    while (!s.empty() && (s.back() == '.' || s.back() == '\n')) s.pop_back();
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

// " --a -b --c" for a completion word list.
std::string Words(const Options& options) {
    std::string words;
    for (const CLI::Option* o : options)
        for (const std::string& n : Names(*o)) words += " " + n;
    return words;
}

// The option names of `options` that take a value, split by what the value is: a file
// or folder (TEXT), or something else (a number).
std::pair<std::string, std::string> ValueWords(const Options& options) {
    std::string files, others;
    for (const CLI::Option* o : options) {
        if (!TakesValue(*o)) continue;
        std::string& list = TypeAndCheck(*o).first == "TEXT" ? files : others;
        for (const std::string& n : Names(*o)) list += " " + n;
    }
    return {files, others};
}

}  // namespace

void WriteManPage(std::ostream& out, const CLI::App& app, const std::string& version) {
    const std::string name = app.get_name();
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out << ".\\\" The manual page of " << name << ", written by " << name
        << " --man from its own command-line description.\n";
    out << ".TH \"" << Roff(upper, true) << "\" 1 \"\" \"" << Roff(version, true)
        << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << Roff(name) << " \\- " << Roff(Summary(app.get_description())) << '\n';
    out << ".SH SYNOPSIS\n";
    out << "\\fB" << Roff(name) << "\\fR \\fICOMMAND\\fR [\\fIOPTIONS\\fR] [\\fIARGUMENTS\\fR]\n";
    out << ".br\n\\fB" << Roff(name) << "\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR\n";
    out << ".br\n\\fB" << Roff(name) << "\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n";
    out << ".SH DESCRIPTION\n";
    Paragraphs(out, app.get_description());
    if (!app.get_footer().empty()) {
        out << ".PP\n";
        Paragraphs(out, app.get_footer());
    }
    out << ".SH COMMANDS\n";
    for (const CLI::App* command : Commands(app)) Command(out, *command);
    out << ".SH OPTIONS\n";
    if (const CLI::Option* help = app.get_help_ptr()) {
        Item(out, *help);
        out << "After a command: that command's options and arguments.\n";
    }
    for (const CLI::Option* o : Visible(app, false)) Item(out, *o);
}

void WriteBashCompletion(std::ostream& out, const CLI::App& app) {
    const std::string name = app.get_name();
    std::string function = "_";
    for (char c : name) function += (c == '-' ? '_' : c);
    std::string commands;
    for (const CLI::App* command : Commands(app)) commands += " " + command->get_name();

    out << "# bash completion of " << name << ", written by " << name
        << " --bash-completion from its own command-line description.\n";
    out << function << "() {\n"
        << "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        << "    local command=\"\" i\n"
        << "    # The command is the first word that is not an option (the program itself\n"
        << "    # takes no option with a value).\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        case \"${COMP_WORDS[i]}\" in\n"
        << "            -*) ;;\n"
        << "            *) command=\"${COMP_WORDS[i]}\"; break ;;\n"
        << "        esac\n"
        << "    done\n"
        << "    local options=\"\" files=\"\" others=\"\"\n"
        << "    case \"$command\" in\n";
    const Options global = app.get_options(
        [](const CLI::Option* o) { return o->nonpositional() && !o->get_group().empty(); });
    out << "        \"\")\n"
        << "            if [[ \"$cur\" != -* ]]; then\n"
        << "                COMPREPLY=($(compgen -W \"" << commands.substr(1)
        << "\" -- \"$cur\"))\n"
        << "                return\n"
        << "            fi\n"
        << "            options=\"" << Words(global).substr(Words(global).empty() ? 0 : 1)
        << "\" ;;\n";
    for (const CLI::App* command : Commands(app)) {
        const Options named = AllNamed(*command);
        const auto [files, others] = ValueWords(named);
        out << "        " << command->get_name() << ")\n"
            << "            options=\"" << Words(named).substr(1) << "\"\n"
            << "            files=\"" << files << " \" others=\"" << others << " \" ;;\n";
    }
    out << "        *) return ;;\n"
        << "    esac\n"
        << "    # After an option that takes a number: nothing to offer; one that takes a file:\n"
        << "    # file names (the default).\n"
        << "    if [[ \"$others\" == *\" $prev \"* ]]; then\n"
        << "        COMPREPLY=()\n"
        << "        compopt +o default 2>/dev/null\n"
        << "        return\n"
        << "    fi\n"
        << "    [[ \"$files\" == *\" $prev \"* ]] && return\n"
        << "    if [[ \"$cur\" == -* ]]; then\n"
        << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        << "    fi\n"
        << "}\n"
        << "complete -o default -F " << function << " " << name << '\n';
}

void AddManualFlags(CLI::App& app, const std::string& version) {
    // Prints what write writes and ends the program: done, or failed when the output could
    // not be written (the build then stops instead of installing a cut file).
    auto printed = [](const std::function<void(std::ostream&)>& write) {
        write(std::cout);
        if (!std::cout.flush()) {
            std::cerr << "quenvar-cli: error: the output could not be written (standard output)\n";
            throw CLI::RuntimeError(1);
        }
        throw CLI::Success();
    };
    app.add_flag_callback("--man",
                          [&app, version, printed] {
                              printed([&](std::ostream& o) { WriteManPage(o, app, version); });
                          })
        ->group("");
    app.add_flag_callback(
           "--bash-completion",
           [&app, printed] { printed([&](std::ostream& o) { WriteBashCompletion(o, app); }); })
        ->group("");
}

}  // namespace cli
