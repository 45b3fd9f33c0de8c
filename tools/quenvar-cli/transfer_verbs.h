// The commands of quenvar-cli that move sounds between levels and folders: copy (one
// slot into another level), export (a level's sounds to a folder) and import (a folder's
// sounds into a level). The work itself is the core's (tr_sonidos/transfer.h).
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace cli {

// Adds copy, export and import to app. When one of them is chosen, its work is put in
// run, which returns the exit status.
void AddTransferVerbs(CLI::App& app, std::function<int()>& run);

}  // namespace cli
