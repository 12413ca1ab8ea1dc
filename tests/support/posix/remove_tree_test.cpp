// removeTree takes the whole tree, whatever it holds, and never walks out
// of it through a link: the log search's trees hold links to "/" and to
// their own ancestors.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

void writeFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs("x", file);
    std::fclose(file);
}

TEST(RemoveTree, RemovesEverythingAndFollowsNoLink) {
    const std::string outside = test_support::makeTempDir("remove-tree");
    ASSERT_FALSE(outside.empty());
    writeFile(outside + "/keep");

    const std::string root = test_support::makeTempDir("remove-tree");
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(mkdir((root + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/a/b").c_str(), 0755), 0);
    writeFile(root + "/a/b/file.log");
    writeFile(root + "/.hidden");
    writeFile(root + "/\x83\x41\xE5"); // bytes that are no UTF-8
    ASSERT_EQ(mkfifo((root + "/a/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(outside.c_str(), (root + "/a/out").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep").c_str(), (root + "/keep-link").c_str()), 0);
    ASSERT_EQ(symlink("..", (root + "/a/b/up").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (root + "/dangling").c_str()), 0);

    test_support::removeTree(root);
    EXPECT_FALSE(exists(root));
    EXPECT_TRUE(exists(outside + "/keep")) << "a link was followed out of the tree";

    std::remove((outside + "/keep").c_str());
    rmdir(outside.c_str());
}

} // namespace
