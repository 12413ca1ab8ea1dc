#pragma once
// Handing a message to the mail client: bind the mail library, then fill
// the message, call MAPISendMail with the compose dialog and unload. The
// caller may do work of its own between the two steps.
#include "platform/mail.h"

struct MailClientBinding {
    platform::MailLibrary library;
    LPMAPISENDMAIL send;
};

// 0 with the library loaded and its send entry resolved. -1 when either is
// missing, after the failure box has been shown; nothing stays loaded.
int bindMailClient(MailClientBinding* binding);

// Opens the mail client's compose dialog with the subject, the body and the
// count attachment records (none for 0), without a recipient; blocks until
// the user has sent or discarded it. The client's answer is not examined:
// a failed or discarded message counts as handed off. Always ends with the
// library unloaded. Nothing passed in is copied, kept or released.
void handOffMessage(MailClientBinding* binding, const char* subject, const char* body,
                    MapiFileDesc* files, int count);
