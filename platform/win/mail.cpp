#include "platform/mail.h"

namespace platform {

MailLibrary loadMailLibrary() {
    return LoadLibraryA("MAPI32.DLL");
}

LPMAPISENDMAIL mailSendEntry(MailLibrary library) {
    // Through void*: FARPROC and the entry's type differ in their arguments.
    return reinterpret_cast<LPMAPISENDMAIL>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), "MAPISendMail")));
}

void freeMailLibrary(MailLibrary library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace platform
