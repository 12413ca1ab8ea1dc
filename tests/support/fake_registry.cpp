#include "fake_registry.h"

#include "platform/registry.h"

#include <algorithm>
#include <cstring>

namespace fake {

Registry& registry() {
    static Registry registry;
    return registry;
}

} // namespace fake

namespace platform {

long registryOpenKey(const char* subKey, RegistryKey* key) {
    fake::Registry& fake = fake::registry();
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
    fake::Registry& fake = fake::registry();
    auto& values = *static_cast<fake::Registry::Values*>(key);
    auto found = values.find(name ? name : "");
    if (found == values.end())
        return kRegistryNotFound;
    std::vector<unsigned char>& bytes = found->second;
    if (!data) {
        if (fake.sizeQueryStatus)
            return fake.sizeQueryStatus;
        *size = static_cast<unsigned long>(bytes.size());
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
    ++fake::registry().closes;
}

} // namespace platform
