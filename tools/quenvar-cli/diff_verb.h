// quenvar-cli diff: what differs between the sound sets of two levels, slot by slot, as
// lines or as JSON. The comparison is the core's (compare/leveldiff.h).
//
// Exit status, as diff and cmp give it: 0 the sound sets are the same, 1 they differ, 2 an
// error (a level that cannot be read, a wrong command line).
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace cli {

// Adds diff to app and returns it. When it is chosen, its work is put in run, which
// returns the exit status.
CLI::App* AddDiffVerb(CLI::App& app, std::function<int()>& run);

}  // namespace cli
