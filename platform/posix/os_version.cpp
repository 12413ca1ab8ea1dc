#include "platform/os_version.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Reads a decimal number at *text and moves past it; 0 when none is there.
std::uint32_t takeNumber(const char** text) {
    std::uint32_t value = 0;
    while (**text >= '0' && **text <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(**text - '0');
        ++*text;
    }
    return value;
}

} // namespace

// The kernel's release "6.1.0-18-amd64" gives 6, 1 and build 0; the text
// names the system and its release. The platform id is one that no Windows
// family uses, so the system is described as unrecognised but truthfully.
bool queryOsVersion(OsVersion* version) {
    std::memset(version, 0, sizeof *version);
    utsname names;
    if (uname(&names) != 0)
        return false;
    version->platformId = kPlatformOther;
    const char* release = names.release;
    version->major = takeNumber(&release);
    if (*release == '.') {
        ++release;
        version->minor = takeNumber(&release);
        if (*release == '.') {
            ++release;
            version->build = takeNumber(&release);
        }
    }
    // Cut to what the record holds (127 characters).
    return std::snprintf(version->servicePack, sizeof version->servicePack, "%s %s", names.sysname,
                         names.release) >= 0;
}

} // namespace platform
