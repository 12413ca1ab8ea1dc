#include "platform/version_info.h"

#include <windows.h>

namespace platform {

unsigned long versionInfoSize(const char* path, unsigned long* handle) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    *handle = ignored;
    return size;
}

bool versionInfoRead(const char* path, unsigned long handle, unsigned long size, void* block) {
    return GetFileVersionInfoA(path, handle, size, block) != 0;
}

bool versionInfoQuery(const void* block, const char* name, const void** value,
                      unsigned int* length) {
    void* found = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueA(block, name, &found, &bytes))
        return false;
    *value = found;
    *length = bytes;
    return true;
}

} // namespace platform
