#include "descriptors.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

int makePipe(int fds[2]) {
    return pipe2(fds, O_CLOEXEC);
}

void closeDescriptorsFrom(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0)
        return;
#endif
    closeListedDescriptorsFrom(first);
}

namespace {

// An entry of getdents64, as the kernel writes it.
struct DirectoryEntry {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

} // namespace

void closeListedDescriptorsFrom(int first) {
    // The open descriptors as /proc lists them: one above the current limit
    // too (a host may lower its limit after opening it). Raw calls only: no
    // allocation between fork and exec.
    int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) char buffer[4096];
        long length;
        // Each pass closes what it read; the listing ends.
        while ((length = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < length;) {
                const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
                int fd = 0;
                bool number = entry->name[0] != '\0';
                for (const char* c = entry->name; *c && number; ++c) {
                    number = *c >= '0' && *c <= '9' && fd < (1 << 27);
                    fd = fd * 10 + (*c - '0');
                }
                if (number && fd >= first && fd != folder)
                    close(fd);
                at += entry->length;
            }
        }
        close(folder);
        if (length == 0)
            return;
    }
    // No /proc: every number up to the hard limit (at most 2^20).
    struct rlimit limit;
    rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_max : 65536;
    if (last == RLIM_INFINITY || last > (1u << 20))
        last = 1u << 20;
    for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd)
        close(static_cast<int>(fd));
}

} // namespace platform
