#include "test_tree.h"

#include "logcollect/find_file.h"
#include "logcollect/tree_search.h"
#include "platform/dir_listing.h"
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace test_tree {

std::string makeTempDir() {
    std::string dir = test_support::makeTempDir("logcollect");
    if (dir.empty())
        ADD_FAILURE() << "no temporary directory";
    return dir;
}

std::string find(const std::string& dir, const char* name) {
    char result[logcollect::kFoundPathRoom + 40];
    std::memset(result, '#', sizeof result);
    if (!logcollect::findFileInTree(dir.c_str(), name, result)) {
        EXPECT_EQ(std::string(result, sizeof result), std::string(sizeof result, '#'))
            << "result written by a failed search";
        return "(none)";
    }
    for (std::size_t i = logcollect::kFoundPathRoom; i < sizeof result; ++i)
        EXPECT_EQ(result[i], '#') << "write past the 260-byte result at " << i;
    return result;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir + platform::kPathSeparator + name;
}

std::vector<std::string> listNames(const std::string& dir) {
    std::vector<std::string> names;
    platform::DirectoryListing* listing = platform::openListing(dir.c_str());
    if (!listing) {
        return names;
    }
    platform::DirectoryEntry entry;
    while (platform::nextEntry(listing, &entry)) {
        if (std::strcmp(entry.name, ".") != 0 && std::strcmp(entry.name, "..") != 0) {
            names.push_back(entry.name);
        }
    }
    platform::closeListing(listing);
    return names;
}

int listingPosition(const std::string& dir, const std::string& name) {
    std::vector<std::string> names = listNames(dir);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace test_tree
