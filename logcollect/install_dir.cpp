#include "logcollect/install_dir.h"

#include "platform/path_text.h"
#include "platform/registry.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace logcollect {

namespace {

const char kAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vardelin.exe";

// The call with a buffer has no size argument. The size call of the
// calling pattern tells what room the caller will obtain (its result + 1),
// so it is remembered here, and the next call with a buffer copies no more
// than that. A value that grew in between no longer fits: that call reports
// none rather than a cut-off directory. A call with a buffer that no size
// call preceded has no known room and reports none as well. One value for
// the process: its one caller, Orvendel, has a single thread (a
// thread_local would link MinGW's emulated thread-local storage, whose
// imports Windows 98 lacks).
int roomFromSizeCall = 0;

// Reads a value into a zero-filled working copy of (size + 2) bytes, so the
// text ends in a zero even when the stored value has none. Null when the
// value is missing or cannot be read; *missing tells the size query failed.
char* readValue(platform::RegistryKey key, const char* name, bool* missing) {
    unsigned long size = 0;
    *missing = platform::registryQueryValue(key, name, nullptr, &size) != platform::kRegistryOk;
    if (*missing) {
        return nullptr;
    }
    // A size with no room for the two zero bytes would wrap the copy's size
    // round to a tiny one, into which the read below would then run.
    auto* text = size <= ULONG_MAX - 2 ? static_cast<char*>(std::calloc(size + 2, 1)) : nullptr;
    if (!text) {
        return nullptr;
    }
    unsigned long room = size;
    if (platform::registryQueryValue(key, name, reinterpret_cast<unsigned char*>(text), &room) !=
        platform::kRegistryOk) {
        std::free(text);
        return nullptr;
    }
    return text;
}

// "Path" as it stands; only when it is missing, the directory part of the
// default value (the host's full file name). Null for none.
char* readInstallDir() {
    platform::RegistryKey key = nullptr;
    if (platform::registryOpenKey(kAppPathsKey, &key) != platform::kRegistryOk) {
        return nullptr;
    }
    bool missing = false;
    char* text = readValue(key, "Path", &missing);
    if (missing) {
        text = readValue(key, nullptr, &missing);
        const char* separator = text ? platform::lastPathSeparator(text) : nullptr;
        if (separator) {
            text[separator - text] = '\0';
        } else {
            std::free(text);
            text = nullptr;
        }
    }
    platform::registryCloseKey(key);
    return text;
}

} // namespace

int getInstallDir(char* out) {
    int room = roomFromSizeCall;
    roomFromSizeCall = 0;
    char* text = readInstallDir();
    std::size_t length = text ? std::strlen(text) : 0;
    // Lengths beyond an int are treated as none.
    int result = length < static_cast<std::size_t>(2147483647) ? static_cast<int>(length) : 0;
    if (!out) {
        roomFromSizeCall = result + 1;
    } else if (result == 0 || result >= room) {
        result = 0;
        out[0] = '\0';
    } else {
        std::memcpy(out, text, static_cast<std::size_t>(result) + 1);
    }
    std::free(text);
    return result;
}

} // namespace logcollect
