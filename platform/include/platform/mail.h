#pragma once
// The mail library, bound for one hand-off and released right after. On
// Windows it is Simple MAPI's MAPI32.DLL, found by its bare name through the
// platform's library search order. Elsewhere it is a built-in stand-in that
// "loads" only when the desktop's mail composer (xdg-email) can be found,
// and whose send entry opens that composer with the message pre-filled.
#include "platform/mapi.h"

namespace platform {

using MailLibrary = void*;

// The loaded mail library, or null when there is none.
MailLibrary loadMailLibrary();
// Its MAPISendMail entry, or null when it has none.
LPMAPISENDMAIL mailSendEntry(MailLibrary library);
void freeMailLibrary(MailLibrary library);

} // namespace platform
