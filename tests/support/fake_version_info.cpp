#include "fake_version_info.h"

#include "platform/version_info.h"

#include <algorithm>
#include <cstring>

FakeVersionInfo& fakeVersionInfo() {
    static FakeVersionInfo info;
    return info;
}

namespace {

const FakeVersionFile* readFile = nullptr; // the file last read, for queries
const void* readBlock = nullptr;

} // namespace

namespace platform {

unsigned long versionInfoSize(const char* path, unsigned long* handle) {
    FakeVersionInfo& fake = fakeVersionInfo();
    fake.pathsAsked.push_back(path);
    *handle = 0;
    readFile = nullptr; // each lookup starts here; forget the last one's block
    readBlock = nullptr;
    auto found = fake.files.find(path);
    return found == fake.files.end() ? 0 : static_cast<unsigned long>(found->second.block.size());
}

bool versionInfoRead(const char* path, unsigned long, unsigned long size, void* block) {
    FakeVersionInfo& fake = fakeVersionInfo();
    auto found = fake.files.find(path);
    if (found == fake.files.end() || found->second.readFails || size < found->second.block.size())
        return false;
    std::copy(found->second.block.begin(), found->second.block.end(),
              static_cast<unsigned char*>(block));
    readFile = &found->second;
    readBlock = block;
    return true;
}

bool versionInfoQuery(const void* block, const char* name, const void** value,
                      unsigned int* length) {
    if (block != readBlock || !readFile || !readFile->hasTranslation ||
        std::strcmp(name, "\\VarFileInfo\\Translation") != 0)
        return false;
    // Computed as an address only; the code under test must check it.
    *value = reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(block) +
                                           readFile->translationOffset);
    *length = readFile->translationLength;
    return true;
}

} // namespace platform
