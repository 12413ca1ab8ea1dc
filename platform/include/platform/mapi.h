#pragma once
// Simple MAPI's message and attachment records. Windows has them in its SDK;
// elsewhere the kit defines the same records (same fields, same order) for
// its own stand-in of the mail library (see platform/mail.h).
#if defined(_WIN32)
#include <windows.h>
#include <mapi.h>
#else
#include <cstdint>

using FLAGS = unsigned long;
using LHANDLE = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;

struct MapiFileDesc {
    unsigned long ulReserved;
    unsigned long flFlags;
    unsigned long nPosition;
    char* lpszPathName;
    char* lpszFileName;
    void* lpFileType;
};
using lpMapiFileDesc = MapiFileDesc*;

struct MapiRecipDesc {
    unsigned long ulReserved;
    unsigned long ulRecipClass;
    char* lpszName;
    char* lpszAddress;
    unsigned long ulEIDSize;
    void* lpEntryID;
};
using lpMapiRecipDesc = MapiRecipDesc*;

struct MapiMessage {
    unsigned long ulReserved;
    char* lpszSubject;
    char* lpszNoteText;
    char* lpszMessageType;
    char* lpszDateReceived;
    char* lpszConversationID;
    FLAGS flFlags;
    lpMapiRecipDesc lpOriginator;
    unsigned long nRecipCount;
    lpMapiRecipDesc lpRecips;
    unsigned long nFileCount;
    lpMapiFileDesc lpFiles;
};
using lpMapiMessage = MapiMessage*;

constexpr FLAGS MAPI_LOGON_UI = 0x00000001;
constexpr FLAGS MAPI_DIALOG = 0x00000008;

using LPMAPISENDMAIL = unsigned long (*)(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message,
                                         FLAGS flags, unsigned long reserved);
#endif
