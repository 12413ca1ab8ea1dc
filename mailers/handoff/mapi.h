#pragma once
// Simple MAPI's attachment record, the kit's list entry for a file to mail
// (the log search fills them). Windows has it in its SDK, with the rest of
// Simple MAPI that its mail hand-off uses; elsewhere the kit defines the
// same record, and nothing more of MAPI.
#if defined(_WIN32)
#include <windows.h>
#include <mapi.h>
#else
struct MapiFileDesc {
    unsigned long ulReserved;
    unsigned long flFlags;
    unsigned long nPosition;
    char* lpszPathName;
    char* lpszFileName;
    void* lpFileType;
};
using lpMapiFileDesc = MapiFileDesc*;
#endif
