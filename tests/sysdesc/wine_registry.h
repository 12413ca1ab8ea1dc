#pragma once
// Registry helpers for the tests that run against the real Windows registry
// (under Wine): a key's values are saved when a test starts and put back
// when it ends, whatever the test changed.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

class SavedKey {
  public:
    SavedKey(HKEY root, std::string path);
    ~SavedKey(); // restores
    SavedKey(const SavedKey&) = delete;
    SavedKey& operator=(const SavedKey&) = delete;

  private:
    struct Value {
        DWORD type;
        std::vector<BYTE> data;
    };
    HKEY root_;
    std::string path_;
    bool existed_ = false;
    std::map<std::string, Value> values_;
};

// Writes a value, creating the key; name "" is the default value.
void setRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                      const std::string& bytes);
void deleteRegistryValue(HKEY root, const std::string& path, const std::string& name);
// Deletes a key that has no subkeys.
void deleteRegistryKey(HKEY root, const std::string& path);
