#pragma once
// Removes a directory tree a test (or the benchmark) made, with everything
// in it. Links are removed, never followed: trees hold links to "/" and to
// their own ancestors. Paths are the system's byte strings (on Windows the
// ANSI code page's, double-byte names included). Each system's half is in
// posix/ or win/.
#include <string>

namespace test_support {

void removeTree(const std::string& path);

} // namespace test_support
