#include "mailers/mail_handoff.h"

#include "mailers/report_text.h"
#include "platform/message_box.h"

#include <new>

namespace mailers {

namespace {

void showNoMailClient() {
    platform::showErrorBox(kNoMailClientText, kNoMailClientCaption);
}

} // namespace

int bindMailClient(MailClientBinding* binding) {
    binding->client = handoff::bindMailClient();
    if (!binding->client) {
        showNoMailClient();
        return -1;
    }
    return 0;
}

int handOffMessage(MailClientBinding* binding, const char* subject, const char* body,
                   MapiFileDesc* files, int count) {
    if (!binding->client)
        return -1;
    const char** paths = count > 0 ? new (std::nothrow) const char*[count] : nullptr;
    int pathCount = paths ? count : 0;
    for (int i = 0; i < pathCount; ++i)
        paths[i] = files[i].lpszPathName;
    handoff::MailMessage message = {subject, body, paths, pathCount};
    bool reached = handoff::sendMail(binding->client, message);
    delete[] paths;
    handoff::releaseMailClient(binding->client);
    binding->client = nullptr;
    if (!reached) {
        showNoMailClient();
        return -1;
    }
    return 0;
}

} // namespace mailers
