#include "temp_dir.h"

#include <windows.h>

#include <cstdio>

namespace test_support {

std::string makeTempDir(const char* prefix) {
    char base[MAX_PATH];
    if (GetTempPathA(MAX_PATH, base) == 0)
        return std::string();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s%s-%lu-%u", base, prefix, GetCurrentProcessId(),
                      attempt);
        if (CreateDirectoryA(path, nullptr))
            return path;
    }
    return std::string();
}

void removeTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            std::string child = path + "\\" + name;
            // Read-only, hidden or system entries refuse deletion otherwise.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (directory && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                removeTree(child);
            } else if (!DeleteFileA(child.c_str()) && directory) {
                RemoveDirectoryA(child.c_str()); // a link to a directory: only the link goes
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

} // namespace test_support
