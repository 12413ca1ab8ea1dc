#include "remove_tree.h"

#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>

namespace test_support {

void removeTree(const std::string& path) {
    // Depth first, so each directory is empty when its turn comes; FTW_PHYS
    // reports a link as itself instead of walking to its target.
    nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace test_support
