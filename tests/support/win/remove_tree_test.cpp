// removeTree takes the whole tree, whatever its entries' attributes:
// read-only and hidden files and folders, names beyond ASCII.
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Creates the file plain, writes one byte, and only after closing gives it the requested
// attributes, so neither read-only nor hidden gets in the way of the write.
void writeFile(const std::string& path, DWORD attributes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, "x", 1, &written, nullptr);
    CloseHandle(file);
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
}

TEST(RemoveTree, RemovesEveryEntryWhateverItsAttributes) {
    const std::string root = test_support::makeTempDir("remove-tree");
    ASSERT_FALSE(root.empty());
    const std::string sub = root + "\\sub";
    const std::string deep = sub + "\\deep";
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    writeFile(root + "\\plain.log", FILE_ATTRIBUTE_NORMAL);
    writeFile(sub + "\\read-only.log", FILE_ATTRIBUTE_READONLY);
    writeFile(deep + "\\hidden.log", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    writeFile(root + "\\\xE6\xF8\xE5.log", FILE_ATTRIBUTE_READONLY); // beyond ASCII
    // The directory's own attributes are set after its file exists, so removal meets a hidden,
    // read-only directory holding a hidden system file.
    EXPECT_TRUE(SetFileAttributesA(deep.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));

    test_support::removeTree(root);
    // INVALID_FILE_ATTRIBUTES means the root itself is gone.
    EXPECT_EQ(GetFileAttributesA(root.c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
