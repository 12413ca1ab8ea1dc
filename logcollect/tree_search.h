#pragma once
#include <cstddef>

namespace logcollect {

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
    // Set by the walk: how many directories it listed (for tests and the
    // benchmark).
    unsigned long directoriesListed;
};

// Walks the tree under directory (null or empty: nothing to walk) once.
// Each directory is listed at most once, by its identity, whichever route
// (link) reaches it first; one whose identity the platform cannot tell is
// listed on every route, the descent-path guard and the path length still
// bounding the walk.
void searchTree(const char* directory, TreeSearch& search);

// Whole-name comparison folding only the single-byte letters A to Z. In a
// double-byte code page a double-byte character is compared as one
// character, after the code page's upper-case mapping: its trail byte may
// look like a letter but is never folded on its own (Shift-JIS 83 41 and
// 83 61 are two different characters; full-width 82 81 and 82 60 are a
// and A).
bool namesEqual(const char* entryName, const char* soughtName);

} // namespace logcollect
