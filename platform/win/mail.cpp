#include "platform/mail.h"

namespace platform {

MailLibrary loadMailLibrary() {
    return LoadLibraryA("MAPI32.DLL");
}

LPMAPISENDMAIL mailSendEntry(MailLibrary library) {
    return reinterpret_cast<LPMAPISENDMAIL>(
        GetProcAddress(static_cast<HMODULE>(library), "MAPISendMail"));
}

void freeMailLibrary(MailLibrary library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace platform
