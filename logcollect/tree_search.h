#pragma once
#include <cstddef>

// Room for a found path: 259 characters and the terminator, the longest
// path the platform's ANSI file calls take.
constexpr std::size_t kFoundPathRoom = 260;

// Several names sought in one walk of a tree. For each name still wanted,
// the walk records the first acceptable file in depth-first listing order,
// exactly as a search for that name alone would, and clears its wanted
// flag; a name's result buffer (kFoundPathRoom bytes) is written only then.
struct TreeSearch {
    const char* const* names;
    char* const* results;
    bool* wanted;
    int count;
    int remaining; // names still wanted; the walk ends early at 0
};

// Walks the tree under directory (null or empty: nothing to walk) once.
void searchTree(const char* directory, TreeSearch& search);

// Whole-name comparison folding only the letters A to Z. The sought names
// are plain ASCII, so a double-byte character never equals one of them.
bool namesEqual(const char* entryName, const char* soughtName);
