// Commands over several levels at once: each level is handled on its own, a failure is
// reported with the file's name and does not stop the others, and the output of each level
// comes out whole, in order. Given one level, a command behaves exactly as it always has.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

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

}  // namespace cli
