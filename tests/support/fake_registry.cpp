#include "fake_registry.h"

#include "platform/registry.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace fake {

Registry& registry() {
    static Registry registry;
    return registry;
}

} // namespace fake

namespace platform {

namespace {

constexpr long kInvalidHandle = 6; // ERROR_INVALID_HANDLE

// The values of a key this fake handed out, else null: a handle that was
// never opened (or a stale one) is caught instead of being dereferenced.
fake::Registry::Values* valuesOf(RegistryKey key) {
    for (auto& entry : fake::registry().keys) {
        if (&entry.second == key)
            return &entry.second;
    }
    return nullptr;
}

} // namespace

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
    fake::Registry::Values* values = valuesOf(key);
    if (!values) {
        ++fake.foreignKeys;
        return kInvalidHandle;
    }
    const std::string valueName = name ? name : "";
    ++fake.queries[valueName];
    auto found = values->find(valueName);
    if (found == values->end())
        return kRegistryNotFound;
    std::vector<unsigned char>& bytes = found->second;
    if (!data) {
        if (fake.sizeQueryStatus)
            return fake.sizeQueryStatus;
        *size = fake.sizeQueryReportsMaximum ? ULONG_MAX : static_cast<unsigned long>(bytes.size());
        bytes.insert(bytes.end(), fake.growAfterSizeQuery, 'G');
        return kRegistryOk;
    }
    auto own = fake.readStatusOf.find(valueName);
    long status = own != fake.readStatusOf.end() && own->second ? own->second : fake.readStatus;
    if (status)
        return status;
    if (bytes.size() > *size) {
        std::memset(data, 'X', *size);
        *size = static_cast<unsigned long>(bytes.size());
        return kRegistryMoreData;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    *size = static_cast<unsigned long>(bytes.size());
    return kRegistryOk;
}

void registryCloseKey(RegistryKey key) {
    fake::Registry& fake = fake::registry();
    ++fake.closes;
    if (!valuesOf(key))
        ++fake.foreignKeys;
}

} // namespace platform
