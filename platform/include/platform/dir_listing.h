#pragma once
// Listing a directory entry by entry, and opening a listed file for
// reading. A listing opened below another one names its parent, so that a
// platform can open entries relative to the parent rather than by the full
// path (the full path is always given as well).
namespace platform {

// Attribute bits of a listed entry, with the Windows values.
constexpr unsigned long kAttributeHidden = 0x2;
constexpr unsigned long kAttributeSystem = 0x4;
constexpr unsigned long kAttributeDirectory = 0x10;
constexpr unsigned long kAttributeDevice = 0x40;
constexpr unsigned long kAttributeTemporary = 0x100;

struct DirectoryListing;

struct DirectoryEntry {
    const char* name;         // valid until the next entry of the same listing
    unsigned long attributes; // kAttribute* bits
};

// Opens the listing of the directory at path; null when it cannot be
// listed or holds no entry at all, and on Linux when it lies on one of the
// kernel's virtual file systems (/proc, /sys, /dev and those mounted in
// them), which are never walked.
DirectoryListing* openListing(const char* path);
// Opens the listing of the sub-directory called name of the open listing
// parent, whose full path is path. Null as above, and also when the
// directory is already open on the chain of parents (links forming a
// cycle), so that a descent stays finite.
DirectoryListing* openSubListing(DirectoryListing* parent, const char* name, const char* path);

// What names a directory whichever path (or link) leads to it: device and
// inode on POSIX, volume serial number and file index on Windows.
struct DirectoryIdentity {
    unsigned long long volume;
    unsigned long long file;
};
// The listed directory's identity; false when the platform cannot tell.
bool listingIdentity(const DirectoryListing* listing, DirectoryIdentity* identity);
// The next entry, or false when the listing has no further entry.
bool nextEntry(DirectoryListing* listing, DirectoryEntry* entry);
void closeListing(DirectoryListing* listing);

// Opens the file called name in the listing's directory (full path path)
// for reading while others may only read it, takes its size and closes it
// again. False when it cannot be opened so.
bool readableFileSize(DirectoryListing* listing, const char* name, const char* path,
                      unsigned long long* size);

} // namespace platform
