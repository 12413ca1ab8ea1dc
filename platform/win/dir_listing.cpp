#include "platform/dir_listing.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

// FindFirstFileA/FindNextFileA give the entries and their attribute bits as
// they are; entries are opened by their full path. The ANSI calls take at
// most MAX_PATH - 1 characters, which bounds the depth of a descent through
// directory links, but not its breadth: two links back to an ancestor on
// every level would give 2^depth paths. So each listing knows the file
// identity of its directory: a directory already open on the chain of
// parents is not entered again, and the walk (listingIdentity) lists each
// directory once, whichever route reaches it.
namespace platform {

namespace {
struct FileIdentity {
    bool known;
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

// The identity of the directory a path leads to (through any links).
FileIdentity identityOf(const char* path) {
    FileIdentity id = {};
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return id;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
        id.known = true;
        id.volume = info.dwVolumeSerialNumber;
        id.indexHigh = info.nFileIndexHigh;
        id.indexLow = info.nFileIndexLow;
    }
    CloseHandle(handle);
    return id;
}

bool sameDirectory(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.volume == b.volume && a.indexHigh == b.indexHigh &&
           a.indexLow == b.indexLow;
}
} // namespace

struct DirectoryListing {
    HANDLE find;
    bool pending; // data holds the entry FindFirstFileA gave, not yet taken
    WIN32_FIND_DATAA data;
    DirectoryListing* parent;
    FileIdentity identity;
};

DirectoryListing* openListing(const char* path) {
    // The listing pattern: the directory, a backslash (added even when the
    // directory already ends with one) and "*".
    char pattern[MAX_PATH];
    size_t length = std::strlen(path);
    if (length + 2 >= sizeof pattern) {
        return nullptr;
    }
    std::memcpy(pattern, path, length);
    std::memcpy(pattern + length, "\\*", 3);
    auto* listing = static_cast<DirectoryListing*>(std::malloc(sizeof(DirectoryListing)));
    if (!listing) {
        return nullptr;
    }
    listing->find = FindFirstFileA(pattern, &listing->data);
    if (listing->find == INVALID_HANDLE_VALUE) {
        std::free(listing);
        return nullptr;
    }
    listing->pending = true;
    listing->parent = nullptr;
    listing->identity = identityOf(path);
    return listing;
}

DirectoryListing* openSubListing(DirectoryListing* parent, const char*, const char* path) {
    FileIdentity identity = identityOf(path);
    for (DirectoryListing* up = parent; up; up = up->parent) {
        if (sameDirectory(identity, up->identity)) {
            return nullptr;
        }
    }
    DirectoryListing* listing = openListing(path);
    if (listing) {
        listing->parent = parent;
    }
    return listing;
}

bool listingIdentity(const DirectoryListing* listing, platform::DirectoryIdentity* identity) {
    if (!listing->identity.known) {
        return false;
    }
    identity->volume = listing->identity.volume;
    identity->file = (static_cast<unsigned long long>(listing->identity.indexHigh) << 32) |
                     listing->identity.indexLow;
    return true;
}

bool nextEntry(DirectoryListing* listing, DirectoryEntry* entry) {
    if (!listing->pending && !FindNextFileA(listing->find, &listing->data)) {
        return false;
    }
    listing->pending = false;
    entry->name = listing->data.cFileName;
    entry->attributes = listing->data.dwFileAttributes;
    return true;
}

void closeListing(DirectoryListing* listing) {
    FindClose(listing->find);
    std::free(listing);
}

bool readableFileSize(DirectoryListing*, const char*, const char* path, unsigned long long* size) {
    // Others may only read: a file someone holds open for writing fails here.
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    bool ok = low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR;
    CloseHandle(file);
    if (ok) {
        *size = (static_cast<unsigned long long>(high) << 32) | low;
    }
    return ok;
}

} // namespace platform
