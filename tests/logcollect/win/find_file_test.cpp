// The tree search on Windows: attribute bits set through the platform and
// a file another handle holds open for writing.
#include "logcollect/find_file.h"
#include "test_tree.h"
#include "logcollect/tree_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using test_tree::find;
using test_tree::join;
using test_tree::makeDir;
using test_tree::writeFile;

namespace {

struct FindFileWin : ::testing::Test {
    test_tree::Tree tree;
    const std::string& root = tree.root;
};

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

// In a double-byte code page a double-byte character is compared as one
// character, after the code page's upper-case mapping, and never a trail
// byte alone that looks like a letter (Shift-JIS 83 41 and 83 61 are two
// different characters; full-width 82 81 and 82 60 are a and A). Runs
// where the code page is double-byte (CTest runs it once under a Japanese
// locale, with KIT_EXPECT_DBCS set so that it cannot silently skip).
TEST_F(FindFileWin, DoubleByteCharactersCompareAsOneCharacter) {
    if (!IsDBCSLeadByte(0x83)) {
        if (std::getenv("KIT_EXPECT_DBCS")) {
            FAIL() << "code page " << GetACP() << " is not double-byte";
        }
        GTEST_SKIP() << "code page " << GetACP() << " is single-byte";
    }
    struct Row {
        const char* entry;
        const char* sought;
        bool equal;
    } rows[] = {
        {"\x83\x41.log", "\x83\x61.log", false}, // trail bytes 'A' and 'a'
        {"\x83\x61.log", "\x83\x41.log", false},
        {"\x83\x41.log", "\x83\x41.LOG", true}, // single-byte letters still fold
        {"java\x83\x41.log", "JAVA\x83\x41.LOG", true},
        {"\x82\x81.log", "\x82\x60.log", true}, // full-width a and A, one character each
        {"\x82\x60.log", "\x82\x81.LOG", true},
        {"\x83\x41", "\x83", false},
        {"\x83\x41", "\x83\x41x", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(logcollect::namesEqual(row.entry, row.sought), row.equal)
            << row.entry << " " << row.sought;
    }
    std::string path = writeFile(root, "\x83\x41.log", "x");
    EXPECT_EQ(find(root, "\x83\x61.log"), "(none)");
    EXPECT_EQ(find(root, "\x83\x41.LOG"), path);
}
