// The program's version as the build gave it, and the commit it was built from.
#pragma once

#include <string>

namespace version {

// The project's version, such as "1.1".
std::string Number();

// The commit the program was built from, its hash shortened to 12 digits and followed by
// "-modified" when the checkout had changes not yet committed; empty when the sources were
// not a git checkout.
std::string Commit();

// What --version prints: "PROGRAM 1.1 (commit 57898fc1a2b3)", or "PROGRAM 1.1" without a
// commit.
std::string Line(const std::string& program);

}  // namespace version
