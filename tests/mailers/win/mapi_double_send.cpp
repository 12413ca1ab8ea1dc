// The recording MAPISendMail: every value it was given, strings as they
// came (the body in hex), one record per line.
#include "mapi_double_record.h"

#include <windows.h>

#include <mapi.h>

#include <cstdio>

namespace {

std::string number(unsigned long value) {
    return std::to_string(value);
}

std::string text(const char* value) {
    return value ? "\"" + std::string(value) + "\"" : "null";
}

std::string pointer(const void* value) {
    return value ? "given" : "null";
}

std::string hex(const char* value) {
    if (!value)
        return "null";
    std::string out;
    char digits[3];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
        std::snprintf(digits, sizeof digits, "%02x", *p);
        out += digits;
    }
    return out;
}

} // namespace

extern "C" ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message,
                                     FLAGS flags, ULONG reserved) {
    std::string record = "MAPISendMail session=" + number(session) + " uiParam=" + number(uiParam) +
                         " flags=" + number(flags) + " reserved=" + number(reserved) + "\n";
    if (message) {
        record += "message ulReserved=" + number(message->ulReserved) +
                  " subject=" + text(message->lpszSubject) +
                  " messageType=" + text(message->lpszMessageType) +
                  " dateReceived=" + text(message->lpszDateReceived) +
                  " conversationID=" + text(message->lpszConversationID) +
                  " flFlags=" + number(message->flFlags) +
                  " originator=" + pointer(message->lpOriginator) +
                  " recipCount=" + number(message->nRecipCount) +
                  " recips=" + pointer(message->lpRecips) +
                  " fileCount=" + number(message->nFileCount) +
                  " files=" + pointer(message->lpFiles) + "\n";
        record += "body=" + hex(message->lpszNoteText) + "\n";
        for (ULONG i = 0; message->lpFiles && i < message->nFileCount; ++i) {
            const MapiFileDesc& file = message->lpFiles[i];
            record += "file ulReserved=" + number(file.ulReserved) +
                      " flFlags=" + number(file.flFlags) + " nPosition=" + number(file.nPosition) +
                      " pathName=" + text(file.lpszPathName) +
                      " fileName=" + text(file.lpszFileName) +
                      " fileType=" + pointer(file.lpFileType) + "\n";
        }
    } else {
        record += "message null\n";
    }
    appendRecord(record);
    // An answer the callers must not examine.
    return MAPI_E_USER_ABORT;
}
