// The manual page and the bash completion of quenvar-cli, both written from the command
// line's own description (its CLI11 app: commands, options, their texts), the one that
// --help prints, so that neither can fall behind the program.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

namespace cli {

// The manual page (roff, man(7) macros) of app: its description and footer, every command
// with its arguments, options and option groups, and the global options. `version` goes
// into the page's header.
void WriteManPage(std::ostream& out, const CLI::App& app, const std::string& version);

// A bash completion script for app: commands first, then each command's options; after an
// option that takes a file, and for the arguments, file names; nothing after an option that
// takes a number.
void WriteBashCompletion(std::ostream& out, const CLI::App& app);

// Adds the hidden flags --man and --bash-completion to app, which print the two to standard
// output and end the program (the build makes the installed files with them). Add them last,
// once every command is in app.
void AddManualFlags(CLI::App& app, const std::string& version);

}  // namespace cli
