#include "platform/registry.h"

#include <windows.h>

namespace platform {

long registryOpenKey(const char* subKey, RegistryKey* key) {
    HKEY handle = nullptr;
    long status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &handle);
    *key = status == ERROR_SUCCESS ? handle : nullptr;
    return status;
}

long registryQueryValue(RegistryKey key, const char* name, unsigned char* data,
                        unsigned long* size) {
    DWORD type = 0;
    DWORD room = *size;
    long status = RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &type, data, &room);
    *size = room;
    return status;
}

void registryCloseKey(RegistryKey key) {
    RegCloseKey(static_cast<HKEY>(key));
}

} // namespace platform
