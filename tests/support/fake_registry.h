#pragma once
// An in-memory registry for the tests, linked in place of the platform's
// (platform/registry.h): keys under HKEY_LOCAL_MACHINE with their values,
// failures and growth scripted, opens, closes and queries counted.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace fake {

struct Registry {
    using Values = std::map<std::string, std::vector<unsigned char>>; // "" names the default
    std::map<std::string, Values> keys;
    long sizeQueryStatus = 0;                 // non-zero: length queries fail with it
    long readStatus = 0;                      // non-zero: reads into a buffer fail with it
    std::map<std::string, long> readStatusOf; // the same for one value name, over readStatus
    bool sizeQueryReportsMaximum = false;     // length queries answer the largest size there is
    std::size_t growAfterSizeQuery = 0;       // bytes a value gains once its length was asked
    int opens = 0;
    int closes = 0;                     // every close, of any handle
    int foreignKeys = 0;                // queries and closes of a handle it never gave out
    std::map<std::string, int> queries; // per value name: length queries and reads, found or not

    void setText(const std::string& key, const std::string& name, const std::string& text) {
        keys[key][name].assign(text.begin(), text.end());
        keys[key][name].push_back(0);
    }
    void setBytes(const std::string& key, const std::string& name, const std::string& bytes) {
        keys[key][name].assign(bytes.begin(), bytes.end());
    }
    int queriesOf(const std::string& name) const {
        auto found = queries.find(name);
        return found == queries.end() ? 0 : found->second;
    }
};

// The one fake every registry operation of the test binary uses; tests
// reset it with fake::registry() = fake::Registry().
Registry& registry();

} // namespace fake
