#pragma once
// Handing a message to the mail client: bind the client, then hand it the
// subject, body and files and release it. The caller may do work of its own
// between the two steps.
#include "mailers/handoff/mail.h"
#include "mailers/handoff/mapi.h"

namespace mailers {

struct MailClientBinding {
    handoff::MailClient* client;
};

// 0 with the client bound. -1 when there is none, after the failure box has
// been shown; nothing stays bound.
int bindMailClient(MailClientBinding* binding);

// Opens the mail client's compose window with the subject, the body and
// the count attachment records' files (none for 0), without a recipient.
// 0 once the client holds the message (whether it is later sent or
// discarded is not examined); -1 when the client could not be reached,
// after the failure box. Always ends with the client released. Nothing
// passed in is kept or released.
int handOffMessage(MailClientBinding* binding, const char* subject, const char* body,
                   MapiFileDesc* files, int count);

} // namespace mailers
