// The tree search on Windows: attribute bits set through the platform and
// a file another handle holds open for writing.
#include "find_file.h"
#include "test_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

using test_tree::join;
using test_tree::makeDir;
using test_tree::writeFile;

namespace {

struct FindFileWin : ::testing::Test {
    test_tree::Tree tree;
    const std::string& root = tree.root;
};

std::string find(const std::string& dir, const char* name) {
    char result[260];
    std::memset(result, '#', sizeof result);
    if (!findFileInTree(dir.c_str(), name, result)) {
        EXPECT_EQ(result[0], '#');
        return "(none)";
    }
    return result;
}

} // namespace

// Hidden, system and temporary files are passed over; read-only and archive
// are not in the skip mask; a directory with any of them is still searched.
TEST_F(FindFileWin, AttributesDecideWhichFilesCount) {
    struct Case {
        DWORD attributes;
        bool taken;
    } cases[] = {
        {FILE_ATTRIBUTE_HIDDEN, false},    {FILE_ATTRIBUTE_SYSTEM, false},
        {FILE_ATTRIBUTE_TEMPORARY, false}, {FILE_ATTRIBUTE_READONLY, true},
        {FILE_ATTRIBUTE_ARCHIVE, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string top = makeDir(root, "attr" + std::to_string(i++));
        std::string path = writeFile(top, "Java.log", "x");
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
        DWORD stored = GetFileAttributesA(path.c_str());
        if ((stored & c.attributes) != c.attributes) {
            // Wine keeps hidden and system, but not temporary, on the host's
            // file system; such a case cannot be made here.
            std::printf("note: attribute 0x%lx is not kept here\n", c.attributes);
            continue;
        }
        EXPECT_EQ(find(top, "Java.log"), c.taken ? path : "(none)") << c.attributes;

        std::string dir = makeDir(top, "marked");
        std::string inside = writeFile(dir, "Java.log", "x");
        ASSERT_TRUE(SetFileAttributesA(dir.c_str(), c.attributes));
        if (!c.taken) {
            EXPECT_EQ(find(top, "Java.log"), inside) << c.attributes;
        }
    }
}

// Another handle holding the file open for writing without sharing it makes
// the open for reading fail: passed over while held, taken once released.
TEST_F(FindFileWin, FileHeldOpenForWritingIsPassedOver) {
    std::string path = writeFile(root, "Java.log", "x");
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(find(root, "Java.log"), "(none)");
    CloseHandle(writer);
    EXPECT_EQ(find(root, "Java.log"), path);
}
