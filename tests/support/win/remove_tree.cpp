/*
 * Deletes a directory tree depth first through the ANSI Find functions. Each entry's attributes
 * are cleared, real subdirectories are recursed into, and files and reparse points are deleted
 * without being followed; the emptied directory goes last.
 */
#include "remove_tree.h"

#include <windows.h>

namespace test_support {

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
    // This also runs when the listing failed, so a missing path simply fails here.
    RemoveDirectoryA(path.c_str());
}

} // namespace test_support
