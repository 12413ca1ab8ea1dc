/*
 * Replaces the platform's registry and program-file-name queries with versions that answer from
 * the fakeRegistry and fakeProgramFileName globals each test sets. Opening succeeds only for one
 * App Paths subkey while keyExists is set, and it hands out theKey's address as the key; queries
 * and closes check that address and count calls.
 */
#include "fakes.h"

#include "platform/program_file.h"
#include "platform/registry.h"

#include <climits>
#include <cstring>

FakeRegistry fakeRegistry;
std::optional<std::string> fakeProgramFileName;

namespace platform {

namespace {
// Only its address is used, as the single handle ever issued.
int theKey;
} // namespace

long registryOpenKey(const char* subKey, RegistryKey* key) {
    *key = nullptr;
    if (!fakeRegistry.keyExists ||
        std::strcmp(subKey,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vardelin.exe") != 0) {
        return kRegistryNotFound;
    }
    ++fakeRegistry.opens;
    *key = &theKey;
    return kRegistryOk;
}

long registryQueryValue(RegistryKey key, const char* name, unsigned char* data,
                        unsigned long* size) {
    if (key != &theKey) {
        return 6; // ERROR_INVALID_HANDLE
    }
    // A null name picks the default value and is counted; any other name reads path, but only
    // "Path" is found.
    std::optional<std::string>& value = name ? fakeRegistry.path : fakeRegistry.defaultValue;
    if (!name) {
        ++fakeRegistry.defaultQueries;
    }
    if (!value || (name && std::strcmp(name, "Path") != 0)) {
        return kRegistryNotFound;
    }
    if (!data) {
        *size = fakeRegistry.sizeQueryReportsMaximum ? ULONG_MAX
                                                     : static_cast<unsigned long>(value->size());
        return kRegistryOk;
    }
    if (name && fakeRegistry.pathReadFails) {
        return 5; // ERROR_ACCESS_DENIED
    }
    *value += fakeRegistry.growAfterSizeQuery;
    fakeRegistry.growAfterSizeQuery.clear();
    if (value->size() > *size) {
        *size = static_cast<unsigned long>(value->size());
        return kRegistryMoreData;
    }
    std::memcpy(data, value->data(), value->size());
    *size = static_cast<unsigned long>(value->size());
    return kRegistryOk;
}

void registryCloseKey(RegistryKey key) {
    if (key == &theKey) {
        ++fakeRegistry.closes;
    }
}

unsigned long programFileName(char* buffer, unsigned long room) {
    if (!fakeProgramFileName) {
        return 0;
    }
    std::size_t length = fakeProgramFileName->size();
    // A name that fills room is copied unterminated: 10 characters with room 10 returns 10.
    if (length >= room) {
        std::memcpy(buffer, fakeProgramFileName->data(), room);
        return room; // cut, like the real query
    }
    std::memcpy(buffer, fakeProgramFileName->c_str(), length + 1);
    return static_cast<unsigned long>(length);
}

} // namespace platform
