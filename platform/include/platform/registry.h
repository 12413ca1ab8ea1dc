#pragma once
// Reading values under HKEY_LOCAL_MACHINE. On a system without a registry
// every key is reported missing.
namespace platform {

using RegistryKey = void*;

constexpr long kRegistryOk = 0;
constexpr long kRegistryNotFound = 2;   // ERROR_FILE_NOT_FOUND
constexpr long kRegistryMoreData = 234; // ERROR_MORE_DATA

// Opens HKEY_LOCAL_MACHINE\subKey for reading (options 0, KEY_READ).
// Returns 0 and the key, or the platform's error code.
long registryOpenKey(const char* subKey, RegistryKey* key);
// Reads a value; name null means the key's default value. With data null,
// only sets *size to the value's length in bytes. With data, copies the
// bytes if they fit in *size and sets *size to the count copied, else
// returns kRegistryMoreData. The value's type is not reported.
long registryQueryValue(RegistryKey key, const char* name, unsigned char* data,
                        unsigned long* size);
void registryCloseKey(RegistryKey key);

} // namespace platform
