#pragma once
#include <string>
#include <vector>

// Runs argv[0] (a path) with the test's environment, standard error into
// errorFile; the exit status, or -1 when it did not exit normally.
int runProgram(const std::vector<std::string>& argv, const std::string& errorFile);
