/*
 * Stands in for the platform registry calls with an in-memory map from key path to named byte
 * values, held in one process-wide object. registryOpenKey hands out a pointer to the key's value
 * map as the handle and counts each open; registryQueryValue reads through that handle, treating a
 * null buffer as a size query; registryCloseKey only counts closes. Tests script failures through
 * the two status fields, and can make a value grow between the size query and the read.
 */
#include "fake_registry.h"

#include "platform/registry.h"

#include <algorithm>
#include <cstring>

// A function-local static, so every caller shares one registry, built on first use.
FakeRegistry& fakeRegistry() {
    static FakeRegistry registry;
    return registry;
}

namespace platform {

long registryOpenKey(const char* subKey, RegistryKey* key) {
    FakeRegistry& fake = fakeRegistry();
    auto found = fake.keys.find(subKey);
    if (found == fake.keys.end()) {
        *key = nullptr;
        return kRegistryNotFound;
    }
    ++fake.opens;
    *key = &found->second;
    return kRegistryOk;
}

// Behaves as RegQueryValueExA does, including leaving the buffer's
// contents undefined (here: scribbled over) when the value does not fit.
long registryQueryValue(RegistryKey key, const char* name, unsigned char* data,
                        unsigned long* size) {
    FakeRegistry& fake = fakeRegistry();
    auto& values = *static_cast<FakeRegistry::Values*>(key);
    auto found = values.find(name ? name : "");
    if (found == values.end())
        return kRegistryNotFound;
    std::vector<unsigned char>& bytes = found->second;
    if (!data) {
        if (fake.sizeQueryStatus)
            return fake.sizeQueryStatus;
        *size = static_cast<unsigned long>(bytes.size());
        // Appends the filler after reporting the size, so the read that follows finds more bytes
        // than it was told: 10 reported, then 13 stored with growAfterSizeQuery 3.
        bytes.insert(bytes.end(), fake.growAfterSizeQuery, 'G');
        return kRegistryOk;
    }
    if (fake.readStatus)
        return fake.readStatus;
    if (bytes.size() > *size) {
        std::memset(data, 'X', *size);
        *size = static_cast<unsigned long>(bytes.size());
        return kRegistryMoreData;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    *size = static_cast<unsigned long>(bytes.size());
    return kRegistryOk;
}

void registryCloseKey(RegistryKey) {
    ++fakeRegistry().closes;
}

} // namespace platform
