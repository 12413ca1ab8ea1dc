#pragma once
// Small real directory trees for the tests, made in a fresh temporary
// directory and removed again by the fixture that made them.
#include "temp_dir.h"

#include <string>
#include <vector>

namespace test_tree {

// A fresh empty directory under the system's temporary directory.
std::string makeTempDir();

std::string join(const std::string& dir, const std::string& name);
// Both return the path made.
std::string makeDir(const std::string& dir, const std::string& name);
std::string writeFile(const std::string& dir, const std::string& name, const std::string& content);
// Hides a file or directory the platform's way: Windows sets the hidden
// attribute; POSIX renames it to a name beginning with '.'. Returns the
// (possibly new) path.
std::string hide(const std::string& dir, const std::string& name);

// The names of dir's entries in the order the platform lists them,
// without "." and "..".
std::vector<std::string> listNames(const std::string& dir);
// Where in dir's listing name stands (-1 when it is not listed).
int listingPosition(const std::string& dir, const std::string& name);

// logcollect::findFileInTree(dir, name) into a marked buffer with room to
// spare: the path found, or "(none)". Fails the test when a failed search
// wrote anything, or a found one wrote past the 260-byte result.
std::string find(const std::string& dir, const char* name);

// Removes every tree made through a Tree when the Tree goes.
struct Tree {
    std::string root = makeTempDir();
    ~Tree() { test_support::removeTree(root); }
};

} // namespace test_tree
