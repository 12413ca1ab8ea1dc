#pragma once
// The program's own file name for the tests, linked in place of the
// platform's (platform/program_file.h): each test sets what it reports.
#include <optional>
#include <string>

namespace fake {

// What the program's file name query gives; nullopt fails it. Tests reset
// it with fake::programFileName().reset().
std::optional<std::string>& programFileName();

} // namespace fake
