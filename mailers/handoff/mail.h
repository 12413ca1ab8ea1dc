#pragma once
// The user's mail client, bound for one message and released right after:
// its compose window opens with the subject, the body and the files filled
// in and no recipient, for the user to address and send. On Windows it is
// Simple MAPI's MAPI32.DLL (found by its bare name through the platform's
// library search order) and its MAPISendMail with the compose dialog; on
// Linux the desktop's mailto: handler, started with a command line of its
// own (see linux/mail.cpp).
namespace handoff {

// What a bound client is: the platform's own record.
struct MailClient;

struct MailMessage {
    const char* subject;      // Windows-1252, may be empty
    const char* body;         // Windows-1252, may be empty
    const char* const* files; // fileCount paths in the system's own encoding
    int fileCount;
};

// The client, or null when there is none (nothing is shown here).
MailClient* bindMailClient();
// Hands the message over. False when the client could not be reached, as
// far as the platform can tell (on Windows the client's answer is not
// examined). Returns once the client holds the message, never waits for it
// to be sent.
bool sendMail(MailClient* client, const MailMessage& message);
void releaseMailClient(MailClient* client);

} // namespace handoff
