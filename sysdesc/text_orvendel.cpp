// The program's browser version lookup: an unreadable "Version" value is
// reported with the read's status code.
#include "sysdesc/browser.h"
#include "platform/text_format.h"

namespace sysdesc {

namespace {

void versionUnreadable(char* destination, std::size_t room, unsigned long status) {
    platform::formatText(destination, room, "Finner ikke Internet Explorer versjon (Feilkode %lX)",
                         status);
}

} // namespace

int getBrowserVersion(char* destination) {
    return readBrowserVersion(destination, versionUnreadable);
}

} // namespace sysdesc
