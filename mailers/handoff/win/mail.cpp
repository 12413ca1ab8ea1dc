#include "mailers/handoff/mail.h"

#include "mailers/handoff/mapi.h"

#include <new>

namespace handoff {

struct MailClient {
    HMODULE library;
    LPMAPISENDMAIL send;
};

MailClient* bindMailClient() {
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    if (!library)
        return nullptr;
    // Through void*: FARPROC and the entry's type differ in their arguments.
    auto send = reinterpret_cast<LPMAPISENDMAIL>(
        reinterpret_cast<void*>(GetProcAddress(library, "MAPISendMail")));
    MailClient* client = send ? new (std::nothrow) MailClient{library, send} : nullptr;
    if (!client)
        FreeLibrary(library);
    return client;
}

bool sendMail(MailClient* client, const MailMessage& message) {
    // One record per file: the path alone, placed where the client likes.
    MapiFileDesc* files = nullptr;
    if (message.fileCount > 0) {
        files = new (std::nothrow) MapiFileDesc[message.fileCount]();
        if (!files)
            return false;
        for (int i = 0; i < message.fileCount; ++i) {
            files[i].nPosition = 0xFFFFFFFF;
            files[i].lpszPathName = const_cast<char*>(message.files[i]);
        }
    }
    // No recipient, originator, type or date: the user fills in the address.
    MapiMessage mapi = {};
    mapi.lpszSubject = const_cast<char*>(message.subject);
    mapi.lpszNoteText = const_cast<char*>(message.body);
    if (files) {
        mapi.nFileCount = static_cast<ULONG>(message.fileCount);
        mapi.lpFiles = files;
    }
    // The client's answer (sent, discarded, failed) is not examined.
    client->send(0, 0, &mapi, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    delete[] files;
    return true;
}

void releaseMailClient(MailClient* client) {
    if (!client)
        return;
    FreeLibrary(client->library);
    delete client;
}

} // namespace handoff
