#include "platform/version_info.h"

// Files on POSIX systems carry no Windows version information.
namespace platform {

unsigned long versionInfoSize(const char*, unsigned long* handle) {
    *handle = 0;
    return 0;
}

bool versionInfoRead(const char*, unsigned long, unsigned long, void*) {
    return false;
}

bool versionInfoQuery(const void*, const char*, const void** value, unsigned int* length) {
    *value = nullptr;
    *length = 0;
    return false;
}

} // namespace platform
