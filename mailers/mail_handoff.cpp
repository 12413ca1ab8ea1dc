#include "mail_handoff.h"

#include "platform/message_box.h"

namespace {

void showNoMailClient() {
    platform::showErrorBox("Finner ikke e-postprogram", "Error");
}

} // namespace

int bindMailClient(MailClientBinding* binding) {
    binding->library = platform::loadMailLibrary();
    binding->send = nullptr;
    if (!binding->library) {
        showNoMailClient();
        return -1;
    }
    binding->send = platform::mailSendEntry(binding->library);
    if (!binding->send) {
        showNoMailClient();
        platform::freeMailLibrary(binding->library);
        binding->library = nullptr;
        return -1;
    }
    return 0;
}

void handOffMessage(MailClientBinding* binding, const char* subject, const char* body,
                    MapiFileDesc* files, int count) {
    // No recipient, originator, type or date: the user fills in the address.
    MapiMessage message = {};
    message.lpszSubject = const_cast<char*>(subject);
    message.lpszNoteText = const_cast<char*>(body);
    if (count > 0) {
        message.nFileCount = static_cast<unsigned long>(count);
        message.lpFiles = files;
    }
    if (binding->send)
        binding->send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    if (binding->library)
        platform::freeMailLibrary(binding->library);
    binding->library = nullptr;
    binding->send = nullptr;
}
