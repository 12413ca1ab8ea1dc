#include "platform/dir_listing.h"

#include "kernel_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// How POSIX entries map onto the Windows attribute bits the search looks at:
//   directory (or a link to one)         -> directory 0x10
//   name beginning with '.'              -> hidden 0x2
//   character or block device            -> device 0x40
//   fifo or socket                       -> system 0x4 (never opened: a fifo
//                                           would block the reader)
//   temporary 0x100                      -> no equivalent, never set
// Entries are opened relative to their directory's descriptor (openat), so
// no full path is resolved again for each entry.
//
// The kernel's virtual file systems are never walked, whatever link leads
// there: their trees are endless in practice (/proc holds every process's
// view of the machine) and hold no logs. proc, sysfs and the file systems
// mounted under /sys and /dev are told by their type (kernel_file_system.h,
// answered by each kernel's folder); /dev itself is a
// devtmpfs, which reports the type of any tmpfs, so it is told by its
// device (when that differs from the root's).
namespace platform {

namespace {
struct Excluded {
    bool devSeparate; // /dev is a file system of its own
    dev_t devDevice;
};
} // namespace

struct DirectoryListing {
    DIR* dir;
    dev_t device;
    ino_t inode;
    DirectoryListing* parent;
    Excluded excluded; // the root's, found when the walk began
};

namespace {

Excluded findExcluded() {
    Excluded excluded = {};
    struct stat dev, root;
    if (stat("/dev", &dev) == 0 && stat("/", &root) == 0 && dev.st_dev != root.st_dev) {
        excluded.devSeparate = true;
        excluded.devDevice = dev.st_dev;
    }
    return excluded;
}

bool onVirtualFileSystem(int fd, const struct stat& st, const Excluded& excluded) {
    if (excluded.devSeparate && st.st_dev == excluded.devDevice) {
        return true;
    }
    return onKernelFileSystem(fd);
}

DirectoryListing* wrap(int fd, DirectoryListing* parent) {
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    Excluded excluded = parent ? parent->excluded : findExcluded();
    if (onVirtualFileSystem(fd, st, excluded)) {
        close(fd);
        return nullptr;
    }
    // A directory already open on the descent path is reached again through
    // a link: entering it would repeat the descent without end.
    for (DirectoryListing* up = parent; up; up = up->parent) {
        if (up->device == st.st_dev && up->inode == st.st_ino) {
            close(fd);
            return nullptr;
        }
    }
    auto* listing = static_cast<DirectoryListing*>(std::malloc(sizeof(DirectoryListing)));
    DIR* dir = listing ? fdopendir(fd) : nullptr;
    if (!dir) {
        std::free(listing);
        close(fd);
        return nullptr;
    }
    *listing = DirectoryListing{dir, st.st_dev, st.st_ino, parent, excluded};
    return listing;
}

unsigned long attributesOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return kAttributeDirectory;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return kAttributeDevice;
    }
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) {
        return kAttributeSystem;
    }
    return 0;
}

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

DirectoryListing* openListing(const char* path) {
    return wrap(open(path, kDirectoryFlags), nullptr);
}

DirectoryListing* openSubListing(DirectoryListing* parent, const char* name, const char*) {
    return wrap(openat(dirfd(parent->dir), name, kDirectoryFlags), parent);
}

bool listingIdentity(const DirectoryListing* listing, DirectoryIdentity* identity) {
    identity->volume = static_cast<unsigned long long>(listing->device);
    identity->file = static_cast<unsigned long long>(listing->inode);
    return true;
}

bool nextEntry(DirectoryListing* listing, DirectoryEntry* entry) {
    const dirent* found = readdir(listing->dir);
    if (!found) {
        return false;
    }
    unsigned long attributes = 0;
    switch (found->d_type) {
    case DT_DIR:
        attributes = kAttributeDirectory;
        break;
    case DT_REG:
        break;
    case DT_CHR:
    case DT_BLK:
        attributes = kAttributeDevice;
        break;
    case DT_FIFO:
    case DT_SOCK:
        attributes = kAttributeSystem;
        break;
    default: {
        // A link (followed, as Windows follows directory links) or a file
        // system that does not report the type. A dangling link stays a
        // file that cannot be opened.
        struct stat st;
        if (fstatat(dirfd(listing->dir), found->d_name, &st, 0) == 0) {
            attributes = attributesOfMode(st.st_mode);
        }
    }
    }
    if (found->d_name[0] == '.') {
        attributes |= kAttributeHidden;
    }
    entry->name = found->d_name;
    entry->attributes = attributes;
    return true;
}

void closeListing(DirectoryListing* listing) {
    closedir(listing->dir);
    std::free(listing);
}

// POSIX has no share modes: a file another process holds open for writing
// opens all the same and cannot be told apart here. O_NONBLOCK keeps an
// entry that turned into a fifo since it was listed from blocking the open;
// anything but a regular file counts as not openable.
bool readableFileSize(DirectoryListing* listing, const char* name, const char*,
                      unsigned long long* size) {
    int fd = openat(dirfd(listing->dir), name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (ok) {
        *size = static_cast<unsigned long long>(st.st_size);
    }
    return ok;
}

} // namespace platform
