#pragma once
#include "mailers/handoff/mapi.h"

namespace logcollect {

// The four log names, in search order.
extern const char* const logFileNames[4];

// Looks for each log in the installation tree, then in the program's own
// tree; *list gets an array of one record per file found (null for none),
// owned by the caller. Returns the count.
int collectLogs(MapiFileDesc** list);

// The same collection over the given trees (either may be null): one walk
// of the installation tree for all names, then one walk of the program
// tree for the names still missing.
int collectLogsIn(const char* installDir, const char* programDir, MapiFileDesc** list);

// Releases a list from collectLogs: each path copy and the array.
void freeLogs(MapiFileDesc* list, int count);

} // namespace logcollect
