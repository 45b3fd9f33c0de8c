/*
 * Returns the version number and commit string fixed at build time, and joins them with a program
 * name into one line.
 */
#include "version/version.h"

namespace version {

namespace built {
extern const char* const kNumber;
extern const char* const kCommit;
}  // namespace built

std::string Number() {
    return built::kNumber;
}

std::string Commit() {
    return built::kCommit;
}

std::string Line(const std::string& program) {
    const std::string commit = Commit();
    // An empty commit drops the parenthesis: program "prog" at "1.1" gives "prog 1.1".
    return program + " " + Number() + (commit.empty() ? "" : " (commit " + commit + ")");
}

}  // namespace version
