#include "test_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace test_tree {

std::string makeDir(const std::string& dir, const std::string& name) {
    std::string path = join(dir, name);
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    return path;
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& content) {
    std::string path = join(dir, name);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    return path;
}

std::string hide(const std::string& dir, const std::string& name) {
    std::string hidden = join(dir, "." + name);
    EXPECT_EQ(std::rename(join(dir, name).c_str(), hidden.c_str()), 0);
    return hidden;
}

} // namespace test_tree
