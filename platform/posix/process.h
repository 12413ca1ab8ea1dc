#pragma once
// Starting a helper program with an argument vector (never through a
// shell) and waiting for it.
#include <string>
#include <vector>

namespace platform {

// The full path of an executable found on PATH, or empty.
std::string findOnPath(const char* program);
// Runs argv[0] (a path) with the arguments and waits; the exit status, or
// -1 when it could not be started or did not exit normally.
int runAndWait(const std::vector<std::string>& argv);

} // namespace platform
