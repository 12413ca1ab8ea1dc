#include "platform/registry.h"

// POSIX systems have no Windows registry: every key is missing, so the
// lookups over it report their "not found" texts.
namespace platform {

long registryOpenKey(const char*, RegistryKey* key) {
    *key = nullptr;
    return kRegistryNotFound;
}

long registryQueryValue(RegistryKey, const char*, unsigned char*, unsigned long*) {
    return kRegistryNotFound;
}

void registryCloseKey(RegistryKey) {}

} // namespace platform
