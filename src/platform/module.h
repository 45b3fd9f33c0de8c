// Modules of the program's own that a program loads only when a command needs them (for
// quenvar-cli, the audio libraries), so that commands which never use them do not pay for
// loading them at start.
//
// A module is looked for beside the executable (the built tree) and then in the install's
// module folder, given relative to the executable's folder (QUENVAR_MODULE_DIR, set by the
// build, e.g. "../lib/x86_64-linux-gnu/quenvar"). Never through the library search path or the current
// folder: the file loaded is always one of those two paths.
#pragma once

#include <string>
#include <vector>

#include "platform/exceptions.h"

// A module that is missing or cannot be loaded; the message says which file, where it was
// looked for and the loader's reason.
class EModuleError : public Exception {
  public:
    using Exception::Exception;
};

namespace platform {

// The paths at which the module file named `file` is looked for, in order.
std::vector<std::string> ModulePaths(const std::string& file);

// Loads the first of ModulePaths(file) that exists (once per process; it stays loaded for
// the rest of the run) and returns the address of its exported function `symbol`. Raises
// EModuleError when no path holds the file, when the loader refuses it (for instance a
// library it needs is not installed) or when it does not export `symbol`.
void* ModuleSymbol(const std::string& file, const std::string& symbol);

}  // namespace platform
