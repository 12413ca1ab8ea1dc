#include "platform/os_version.h"

#include <windows.h>

#include <cstring>

namespace platform {

bool queryOsVersion(OsVersion* version) {
    std::memset(version, 0, sizeof *version);
    OSVERSIONINFOA record;
    static_assert(sizeof record == 148, "the ANSI version record is 148 bytes");
    std::memset(&record, 0, sizeof record);
    record.dwOSVersionInfoSize = sizeof record;
    if (!GetVersionExA(&record))
        return false;
    version->platformId = record.dwPlatformId;
    version->major = record.dwMajorVersion;
    version->minor = record.dwMinorVersion;
    version->build = record.dwBuildNumber;
    // The record's text is terminated by contract; do not rely on it.
    std::memcpy(version->servicePack, record.szCSDVersion, sizeof version->servicePack - 1);
    return true;
}

} // namespace platform
