// The export's browser version lookup: an unreadable "Version" value is
// reported without a code.
#include "sysdesc/browser.h"
#include "platform/text_format.h"

namespace sysdesc {

namespace {

void versionUnreadable(char* destination, std::size_t room, unsigned long) {
    platform::formatText(destination, room, "%s", "Finner ikke Internet Explorer versjon");
}

} // namespace

int getBrowserVersion(char* destination) {
    return readBrowserVersion(destination, versionUnreadable);
}

} // namespace sysdesc
