#include "sysdesc/browser.h"

#include "sysdesc/language_names.h"
#include "platform/registry.h"
#include "platform/version_info.h"
#include "platform/text_format.h"

#include <climits>
#include <cstdint>
#include <new>

namespace sysdesc {

namespace {

const char kExplorerKey[] = "Software\\Microsoft\\Internet Explorer";
const char kExplorerPathKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";

constexpr std::size_t kFieldRoom = 100;
// A version text longer than this (terminator included) is a failed read.
constexpr unsigned long kVersionLimit = 50;
constexpr std::uint16_t kNoLanguage = 0xFFFF;

void writeText(char* destination, const char* text) {
    platform::formatText(destination, kFieldRoom, "%s", text);
}

std::uint16_t firstTranslationLanguage(const unsigned char* block, unsigned long size) {
    const void* table = nullptr;
    unsigned int length = 0;
    if (!platform::versionInfoQuery(block, "\\VarFileInfo\\Translation", &table, &length))
        return kNoLanguage;
    // The table must hold at least the first language word, inside the block
    // (size is at least 2 here).
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const auto at = reinterpret_cast<std::uintptr_t>(table);
    if (length < 2 || at < start || at - start > size - 2)
        return kNoLanguage;
    const unsigned char* entry = block + (at - start);
    return static_cast<std::uint16_t>(entry[0] | entry[1] << 8); // little-endian
}

} // namespace

int readBrowserVersion(char* destination, VersionUnreadableText unreadable) {
    platform::RegistryKey key = nullptr;
    if (platform::registryOpenKey(kExplorerKey, &key) != platform::kRegistryOk) {
        writeText(destination, "Finner ikke Internet Explorer");
        return -1;
    }
    unsigned long size = kVersionLimit;
    const long status = platform::registryQueryValue(
        key, "Version", reinterpret_cast<unsigned char*>(destination), &size);
    platform::registryCloseKey(key);
    if (status != platform::kRegistryOk) {
        unreadable(destination, kFieldRoom, static_cast<unsigned long>(status));
        return -1;
    }
    // A value stored without a terminator still ends after the bytes read.
    destination[size < kVersionLimit ? size : kVersionLimit] = '\0';
    return 0;
}

std::uint16_t getFileLanguageId(const char* path) {
    unsigned long handle = 0;
    const unsigned long size = platform::versionInfoSize(path, &handle);
    if (size < 2) // too small to hold a language word
        return kNoLanguage;
    unsigned char* block = new (std::nothrow) unsigned char[size]();
    if (!block)
        return kNoLanguage;
    std::uint16_t language = kNoLanguage;
    if (platform::versionInfoRead(path, handle, size, block))
        language = firstTranslationLanguage(block, size);
    delete[] block;
    return language;
}

int getBrowserLanguage(char* destination) {
    platform::RegistryKey key = nullptr;
    if (platform::registryOpenKey(kExplorerPathKey, &key) != platform::kRegistryOk) {
        writeText(destination, "Finner ikke Internet Explorer App Path");
        return -1;
    }
    unsigned long length = 0;
    if (platform::registryQueryValue(key, nullptr, nullptr, &length) != platform::kRegistryOk) {
        platform::registryCloseKey(key);
        writeText(destination, "Finner ikke Internet Explorer");
        return -1;
    }
    // Two zero bytes beyond the value keep the path terminated. The read is
    // bounded by the length asked before, so a value that grew since then
    // fails instead of overrunning.
    unsigned char* path =
        length <= ULONG_MAX - 2 ? new (std::nothrow) unsigned char[length + 2]() : nullptr;
    unsigned long read = length;
    const bool ok =
        path && platform::registryQueryValue(key, nullptr, path, &read) == platform::kRegistryOk;
    platform::registryCloseKey(key);
    if (!ok) {
        delete[] path;
        writeText(destination, "Finner ikke Internet Explorer i Registry");
        return -1;
    }
    const std::uint16_t language = getFileLanguageId(reinterpret_cast<const char*>(path));
    delete[] path;
    writeText(destination, getLanguageName(language));
    return 0;
}

} // namespace sysdesc
