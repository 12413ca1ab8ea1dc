// The tree search on small real trees, on every platform.
#include "logcollect/find_file.h"
#include "test_tree.h"
#include "logcollect/tree_search.h"

#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using test_tree::find;
using test_tree::join;
using test_tree::makeDir;
using test_tree::writeFile;

namespace {

// A result buffer with room for a found path, filled with a marker so that
// any write (and any write past the 260 bytes) shows.
struct Result {
    char bytes[logcollect::kFoundPathRoom + 40];
    Result() { std::memset(bytes, '#', sizeof bytes); }
    bool untouched() const {
        for (char c : bytes) {
            if (c != '#') {
                return false;
            }
        }
        return true;
    }
};

struct FindFile : ::testing::Test {
    test_tree::Tree tree;
    const std::string& root = tree.root;
};

} // namespace

TEST(NamesEqual, FoldsOnlyLettersAToZOverTheWholeName) {
    struct Case {
        const char* entry;
        const char* sought;
        bool equal;
    } cases[] = {
        {"Java.log", "Java.log", true},
        {"JAVA.LOG", "Java.log", true},
        {"jAvA.lOg", "Java.log", true},
        {"Java.lo", "Java.log", false},   // entry ends first
        {"Java.logs", "Java.log", false}, // sought name ends first
        {"", "Java.log", false},
        {"[x]", "{x}", false},           // 0x5B/0x7B differ by the case bit only
        {"@", "`", false},               // 0x40/0x60 likewise
        {"\xC0.log", "\xE0.log", false}, // letters outside A-Z are not folded
        {"Java.log", "Java\xAElog", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logcollect::namesEqual(c.entry, c.sought), c.equal)
            << c.entry << " / " << c.sought;
    }
}

TEST_F(FindFile, NothingToSearchLeavesTheResultUntouched) {
    Result result;
    EXPECT_EQ(logcollect::findFileInTree(nullptr, "Java.log", result.bytes), 0);
    EXPECT_EQ(logcollect::findFileInTree("", "Java.log", result.bytes), 0);
    EXPECT_EQ(logcollect::findFileInTree(join(root, "missing").c_str(), "Java.log", result.bytes),
              0);
    writeFile(root, "other.txt", "x");
    EXPECT_EQ(logcollect::findFileInTree(root.c_str(), "Java.log", result.bytes), 0);
    EXPECT_TRUE(result.untouched());
}

TEST_F(FindFile, ResultIsSpelledAsOnDisk) {
    std::string sub = makeDir(root, "Logs");
    writeFile(sub, "Java.log.old", "x");
    std::string path = writeFile(sub, "JAVA.LOG", "content");
    EXPECT_EQ(find(root, "Java.log"), path);
}

TEST_F(FindFile, EmptyFileIsPassedOverForALaterOne) {
    writeFile(root, "Java.log", "");
    std::string deeper = writeFile(makeDir(makeDir(root, "a"), "b"), "java.log", "x");
    EXPECT_EQ(find(root, "Java.log"), deeper);
}

TEST_F(FindFile, HiddenFileIsPassedOverButHiddenDirectoryIsSearched) {
    writeFile(root, "Notes.txt", "x");
    std::string hidden = test_tree::hide(root, "Notes.txt");
    // The hidden file's own name (POSIX hides by a leading dot).
    EXPECT_EQ(find(root, hidden.substr(root.size() + 1).c_str()), "(none)");

    writeFile(makeDir(root, "cache"), "Java.log", "x");
    std::string hiddenDir = test_tree::hide(root, "cache");
    EXPECT_EQ(find(root, "Java.log"), join(hiddenDir, "Java.log"));
}

TEST_F(FindFile, DirectoryNamedLikeTheLogIsSearchedNeverTaken) {
    std::string dir = makeDir(root, "Java.log");
    EXPECT_EQ(find(root, "Java.log"), "(none)");
    std::string inside = writeFile(dir, "Java.log", "x");
    EXPECT_EQ(find(root, "Java.log"), inside);
}

TEST_F(FindFile, DotEntriesAreNotDescended) {
    writeFile(root, "Java.log", "x");
    std::string sub = makeDir(root, "sub");
    EXPECT_EQ(find(sub, "Java.log"), "(none)");
}

TEST_F(FindFile, TrailingSeparatorGivesTwoInTheResult) {
    std::string path = writeFile(makeDir(root, "d"), "Java.log", "x");
    std::string withSeparator = root + platform::kPathSeparator;
    std::string expected =
        withSeparator + platform::kPathSeparator + "d" + platform::kPathSeparator + "Java.log";
    EXPECT_EQ(find(withSeparator, "Java.log"), expected);
}

// Depth-first in listing order: whichever of a sub-directory holding a match
// and a matching file is listed first wins. Several pairs give both orders
// on most file systems; each is checked against the order actually listed.
TEST_F(FindFile, DescentFollowsListingOrder) {
    for (int i = 0; i < 8; ++i) {
        std::string top = makeDir(root, "case" + std::to_string(i));
        std::string subName = "sub" + std::to_string(i * 7919 % 13);
        std::string inSub = writeFile(makeDir(top, subName), "Java.log", "x");
        std::string direct = writeFile(top, "Java.log", "x");
        bool subFirst =
            test_tree::listingPosition(top, subName) < test_tree::listingPosition(top, "Java.log");
        EXPECT_EQ(find(top, "Java.log"), subFirst ? inSub : direct) << "case " << i;
    }
}

// The first acceptable file ends the search: of two sub-directories with a
// match, the one listed first gives the result.
TEST_F(FindFile, FirstAcceptedFileEndsTheSearch) {
    std::string first = makeDir(root, "x");
    std::string second = makeDir(root, "y");
    writeFile(first, "Java.log", "1");
    writeFile(second, "Java.log", "2");
    bool xFirst = test_tree::listingPosition(root, "x") < test_tree::listingPosition(root, "y");
    EXPECT_EQ(find(root, "Java.log"), join(xFirst ? first : second, "Java.log"));
}
