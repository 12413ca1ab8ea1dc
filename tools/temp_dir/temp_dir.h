#pragma once
// Temporary directory trees of the tests and of the benchmark: made fresh
// under the system's temporary directory, removed with everything in them.
// Paths are the system's byte strings (on Windows the ANSI code page's,
// double-byte names included). Each system's half is in posix/ or win/.
#include <string>

namespace test_support {

// A fresh empty directory named prefix plus something unique, under the
// system's temporary directory; "" when none could be made.
std::string makeTempDir(const char* prefix);

// Removes a tree with everything in it. Links are removed, never followed:
// trees hold links to "/" and to their own ancestors.
void removeTree(const std::string& path);

} // namespace test_support
