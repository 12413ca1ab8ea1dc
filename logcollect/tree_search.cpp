#include "logcollect/tree_search.h"

#include "logcollect/directory_set.h"
#include "platform/dir_listing.h"
#include "platform/path_text.h"

#include <cstring>

namespace logcollect {

namespace {

using platform::DirectoryEntry;
using platform::DirectoryListing;

// Hidden, system, device and temporary files are never taken; the mask
// does not apply to directories.
constexpr unsigned long kSkipMask = platform::kAttributeHidden | platform::kAttributeSystem |
                                    platform::kAttributeDevice | platform::kAttributeTemporary;

constexpr std::size_t kMaxPathChars = kFoundPathRoom - 1;
// A directory is listed through "<dir>\*", which must fit as well; no file
// below a longer directory path could fit the result either. Each level
// adds at least two characters, so this also bounds the depth of a descent
// through links on every platform.
constexpr std::size_t kMaxDirectoryChars = kMaxPathChars - 2;

struct Walk {
    TreeSearch& search;
    DirectorySet entered;
    char path[kFoundPathRoom]; // the current entry path, rebuilt in place
};

// Whether the walk goes into the listed directory: not when another route
// has reached it before (nor when there is no room to remember it, since
// links could then multiply the work without bound).
bool firstVisit(Walk& walk, const DirectoryListing* listing) {
    platform::DirectoryIdentity id;
    if (!platform::listingIdentity(listing, &id)) {
        return true;
    }
    return walk.entered.insert(id);
}

char foldAsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Puts a separator and name after the directory text path[0, length); the
// separator goes in even after a trailing one. False when the entry path
// would be longer than limit characters.
bool appendEntry(char* path, std::size_t length, const char* name, std::size_t limit,
                 std::size_t* entryLength) {
    std::size_t nameLength = std::strlen(name);
    if (length + 1 + nameLength > limit) {
        return false;
    }
    path[length] = platform::kPathSeparator;
    std::memcpy(path + length + 1, name, nameLength + 1);
    *entryLength = length + 1 + nameLength;
    return true;
}

int wantedIndex(const TreeSearch& search, const char* name) {
    for (int i = 0; i < search.count; ++i) {
        if (search.wanted[i] && namesEqual(name, search.names[i])) {
            return i;
        }
    }
    return -1;
}

// Searches the listed directory, whose text is walk.path[0, length), in
// listing order; a sub-directory is searched at once when it is met. True
// once no name is wanted any more.
bool searchListing(Walk& walk, DirectoryListing* listing, std::size_t length) {
    TreeSearch& search = walk.search;
    DirectoryEntry entry;
    while (platform::nextEntry(listing, &entry)) {
        std::size_t entryLength = 0;
        if (entry.attributes & platform::kAttributeDirectory) {
            if (isDotOrDotDot(entry.name) ||
                !appendEntry(walk.path, length, entry.name, kMaxDirectoryChars, &entryLength)) {
                continue;
            }
            DirectoryListing* child = platform::openSubListing(listing, entry.name, walk.path);
            if (!child) {
                continue; // cannot be listed: contributes nothing
            }
            if (!firstVisit(walk, child)) {
                platform::closeListing(child);
                continue;
            }
            ++search.directoriesListed;
            bool done = searchListing(walk, child, entryLength);
            platform::closeListing(child);
            if (done) {
                return true;
            }
            continue;
        }
        if (entry.attributes & kSkipMask) {
            continue;
        }
        int index = wantedIndex(search, entry.name);
        // A match whose path does not fit the result is passed over.
        if (index < 0 || !appendEntry(walk.path, length, entry.name, kMaxPathChars, &entryLength)) {
            continue;
        }
        unsigned long long size = 0;
        if (!platform::readableFileSize(listing, entry.name, walk.path, &size) || size == 0) {
            continue;
        }
        std::memcpy(search.results[index], walk.path, entryLength + 1);
        search.wanted[index] = false;
        if (--search.remaining == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool namesEqual(const char* entryName, const char* soughtName) {
    for (;;) {
        // A lead byte with a trail byte: the two bytes are one character,
        // equal to another double-byte character of the same upper case
        // only. (A lead byte that ends the text has no trail byte and
        // compares as a single byte.)
        if (platform::isLeadByte(*entryName) && entryName[1] != '\0') {
            if (!platform::isLeadByte(*soughtName) || soughtName[1] == '\0' ||
                platform::upperDoubleByte(entryName[0], entryName[1]) !=
                    platform::upperDoubleByte(soughtName[0], soughtName[1])) {
                return false;
            }
            entryName += 2;
            soughtName += 2;
            continue;
        }
        if (foldAsciiUpper(*entryName) != foldAsciiUpper(*soughtName)) {
            return false;
        }
        if (*entryName == '\0') {
            return true;
        }
        ++entryName;
        ++soughtName;
    }
}

void searchTree(const char* directory, TreeSearch& search) {
    search.directoriesListed = 0;
    if (!directory || !*directory || search.remaining <= 0) {
        return;
    }
    std::size_t length = std::strlen(directory);
    if (length > kMaxDirectoryChars) {
        return;
    }
    Walk walk{search, {}, {}};
    std::memcpy(walk.path, directory, length + 1);
    DirectoryListing* listing = platform::openListing(walk.path);
    if (!listing) {
        return;
    }
    firstVisit(walk, listing);
    ++search.directoriesListed;
    searchListing(walk, listing, length);
    platform::closeListing(listing);
}

} // namespace logcollect
