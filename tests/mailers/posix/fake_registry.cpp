#include "fake_registry.h"

#include "platform/registry.h"

#include <cstring>
#include <map>
#include <utility>

namespace {

// (key, value name) -> bytes; the default value has the empty name.
std::map<std::pair<std::string, std::string>, std::string> values;

} // namespace

void setRegistryValue(const std::string& key, const std::string& name, const std::string& bytes) {
    values[{key, name}] = bytes;
}

void clearRegistry() {
    values.clear();
}

namespace platform {

long registryOpenKey(const char* subKey, RegistryKey* key) {
    for (const auto& value : values) {
        if (value.first.first == subKey) {
            *key = new std::string(subKey);
            return kRegistryOk;
        }
    }
    *key = nullptr;
    return kRegistryNotFound;
}

long registryQueryValue(RegistryKey key, const char* name, unsigned char* data,
                        unsigned long* size) {
    auto found = values.find({*static_cast<std::string*>(key), name ? name : ""});
    if (found == values.end())
        return kRegistryNotFound;
    const std::string& bytes = found->second;
    if (data) {
        if (bytes.size() > *size)
            return kRegistryMoreData;
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *size = static_cast<unsigned long>(bytes.size());
    return kRegistryOk;
}

void registryCloseKey(RegistryKey key) {
    delete static_cast<std::string*>(key);
}

} // namespace platform
