#include "logcollect/find_file.h"

#include "logcollect/tree_search.h"

namespace logcollect {

// The single-name case of the tree walk: it ends at the first accepted file.
int findFileInTree(const char* directory, const char* name, char* result) {
    bool wanted = true;
    TreeSearch search{&name, &result, &wanted, 1, 1, 0};
    searchTree(directory, search);
    return wanted ? 0 : 1;
}

} // namespace logcollect
