#pragma once
#include "platform/mapi.h"

// The four log names, in search order.
extern const char* const logFileNames[4];

// Looks for each log in the installation tree, then in the program's own
// tree; *list gets an array of one record per file found (null for none),
// owned by the caller. Returns the count.
int collectLogs(MapiFileDesc** list);
