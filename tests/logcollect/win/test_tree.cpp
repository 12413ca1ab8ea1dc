#include "test_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace test_tree {

std::string makeDir(const std::string& dir, const std::string& name) {
    std::string path = join(dir, name);
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
    return path;
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& content) {
    std::string path = join(dir, name);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
    }
    return path;
}

std::string hide(const std::string& dir, const std::string& name) {
    std::string path = join(dir, name);
    DWORD attributes = GetFileAttributesA(path.c_str());
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN));
    return path;
}

} // namespace test_tree
