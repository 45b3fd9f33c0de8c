// Commands over several levels at once: each level is handled on its own, a failure is
// reported with the file's name and does not stop the others, and the output of each level
// comes out whole, in order. Given one level, a command behaves exactly as it always has.
#pragma once

#include <cstddef>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "commands.h"

namespace cli {

// Where the messages and warnings of the level being handled go: stderr, or during a run
// over several levels that level's own buffer (written out when it is done).
std::ostream& Diagnostics();

// Where a command that changes levels writes each one. Without out, every level over
// itself. With out naming an existing folder, each level into it under its own file name
// (two levels with the same file name are refused). Otherwise, for one level, out is the
// file to write; for several, out is refused: it must be an existing folder. With
// folderOnly, out must be an existing folder however many levels there are. option names
// the option in the messages ("-o", "--into"). Refusals are UsageError.
std::vector<std::string> OutputsFor(const std::vector<std::string>& levels, const std::string& out,
                                    const std::string& option, bool folderOnly = false);

// Runs job(i, out) for every level in order. One level: job writes to stdout and its
// exceptions go on to the caller, as any single command. Several: a level's output and its
// messages are gathered and written when it is done; an exception ends that level only and
// is reported on stderr as "quenvar-cli: error: FILE: message", after which failed(i,
// message) is called when given. Returns 0, or 1 when any level failed. While it runs over
// more than ProgressAbove levels and stderr is a terminal, a progress line ("[3/40] FILE")
// stands on stderr.
inline constexpr std::size_t ProgressAbove = 3;
int ForEachLevel(const std::vector<std::string>& levels,
                 const std::function<void(std::size_t i, std::ostream& out)>& job,
                 const std::function<void(std::size_t i, const std::string& message)>& failed = {});

// JSON text with two-space indents. Text that is not UTF-8 (a file name in another
// encoding) has its invalid bytes replaced by U+FFFD rather than stop the output.
inline std::string JsonText(const Json& j) {
    return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

// A read-only report on each level (dump, samples): make(i) reads level i and gives its
// report. With json, one document: the report as JSON, or for several levels one array
// of {"file", key: report} and {"file", "error"}. Otherwise print(out, report) for each
// level, headed "==> FILE <==" when there are several. Returns what ForEachLevel returns.
template <class Make, class ToJson, class Print>
int ReportEachLevel(const std::vector<std::string>& levels, bool json, const char* key, Make make,
                    ToJson toJson, Print print) {
    const bool several = levels.size() > 1;
    Json all = Json::array();
    const int status = ForEachLevel(
        levels,
        [&](std::size_t i, std::ostream& o) {
            auto report = make(i);
            if (json && several)
                all.push_back({{"file", levels[i]}, {key, toJson(report)}});
            else if (json)
                o << JsonText(toJson(report)) << '\n';
            else {
                if (several) o << "==> " << levels[i] << " <==\n";
                print(o, report);
            }
        },
        [&](std::size_t i, const std::string& message) {
            all.push_back({{"file", levels[i]}, {"error", message}});
        });
    if (json && several) std::cout << JsonText(all) << '\n';
    return status;
}

}  // namespace cli
