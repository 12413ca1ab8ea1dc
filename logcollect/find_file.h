#pragma once

namespace logcollect {

// Finds the first readable, non-empty, visible file called name (case
// folded A-Z only) in the tree under directory, depth-first in listing
// order. 1 with its path in result (260 bytes), else 0 and result untouched.
int findFileInTree(const char* directory, const char* name, char* result);

} // namespace logcollect
