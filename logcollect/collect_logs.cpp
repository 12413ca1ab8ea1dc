#include "logcollect/collect_logs.h"

#include "logcollect/install_dir.h"
#include "logcollect/tree_search.h"

#include "platform/path_text.h"
#include "platform/program_file.h"

#include <cstdlib>
#include <cstring>

namespace logcollect {

const char* const logFileNames[4] = {"Smartkortinnhold.txt", "TorvaneInstall.log", "Java.log",
                                     "CardReader.log"};

namespace {

constexpr int kNameCount = 4;
constexpr unsigned long kProgramNameRoom = 400;

// The installation directory by the size-call pattern; null for none.
char* installDirectory() {
    int length = getInstallDir(nullptr);
    if (length < 1) {
        return nullptr;
    }
    auto* text = static_cast<char*>(std::calloc(static_cast<std::size_t>(length) + 1, 1));
    if (text && getInstallDir(text) < 1) {
        std::free(text);
        text = nullptr;
    }
    return text;
}

// The program's own file name ended at its last separator. False when the
// name was cut or has no separator: no program directory then.
bool programDirectory(char (&name)[kProgramNameRoom]) {
    std::memset(name, 0, sizeof name);
    unsigned long length = platform::programFileName(name, kProgramNameRoom);
    if (length == 0 || length >= kProgramNameRoom) {
        return false;
    }
    const char* separator = platform::lastPathSeparator(name);
    if (!separator) {
        return false;
    }
    name[separator - name] = '\0';
    return true;
}

} // namespace

int collectLogsIn(const char* installDir, const char* programDir, MapiFileDesc** list) {
    *list = nullptr;
    auto* records = static_cast<MapiFileDesc*>(std::calloc(kNameCount, sizeof(MapiFileDesc)));
    if (!records) {
        return 0;
    }
    char found[kNameCount][kFoundPathRoom];
    char* results[kNameCount] = {found[0], found[1], found[2], found[3]};
    bool wanted[kNameCount] = {true, true, true, true};
    TreeSearch search{logFileNames, results, wanted, kNameCount, kNameCount, 0};
    // The installation tree first; the program tree only for what it lacked.
    searchTree(installDir, search);
    searchTree(programDir, search);

    int count = 0;
    for (int i = 0; i < kNameCount; ++i) {
        if (wanted[i]) {
            continue;
        }
        std::size_t size = std::strlen(found[i]) + 1;
        auto* path = static_cast<char*>(std::malloc(size));
        if (!path) {
            continue; // no room for the copy: the name goes without a record
        }
        std::memcpy(path, found[i], size);
        records[count].nPosition = 0xFFFFFFFFul;
        records[count].lpszPathName = path;
        ++count;
    }
    if (count == 0) {
        std::free(records);
        return 0;
    }
    // Shrink to the count; should that fail, the larger array serves as well.
    void* shrunk = std::realloc(records, count * sizeof(MapiFileDesc));
    *list = shrunk ? static_cast<MapiFileDesc*>(shrunk) : records;
    return count;
}

int collectLogs(MapiFileDesc** list) {
    *list = nullptr;
    char* installDir = installDirectory();
    char programDir[kProgramNameRoom];
    bool haveProgramDir = programDirectory(programDir);
    int count = collectLogsIn(installDir, haveProgramDir ? programDir : nullptr, list);
    std::free(installDir);
    return count;
}

void freeLogs(MapiFileDesc* list, int count) {
    if (!list) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(list[i].lpszPathName);
    }
    std::free(list);
}

} // namespace logcollect
