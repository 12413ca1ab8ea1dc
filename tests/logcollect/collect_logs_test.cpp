// The attachment list: its records, the two trees, and the single walk per
// tree checked against a search per name on generated trees.
#include "logcollect/collect_logs.h"
#include "fake_program_file.h"
#include "fake_registry.h"
#include "logcollect/find_file.h"
#include "test_tree.h"
#include "logcollect/tree_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using test_tree::join;
using test_tree::makeDir;
using test_tree::writeFile;

namespace {

const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vardelin.exe";

// The records' paths, after checking every field but the path.
std::vector<std::string> paths(MapiFileDesc* list, int count) {
    std::vector<std::string> result;
    EXPECT_EQ(list == nullptr, count == 0);
    for (int i = 0; i < count; ++i) {
        const MapiFileDesc& record = list[i];
        EXPECT_EQ(record.ulReserved, 0u);
        EXPECT_EQ(record.flFlags, 0u);
        EXPECT_EQ(record.nPosition, 0xFFFFFFFFul);
        EXPECT_EQ(record.lpszFileName, nullptr);
        EXPECT_EQ(record.lpFileType, nullptr);
        result.push_back(record.lpszPathName ? record.lpszPathName : "(null)");
    }
    return result;
}

std::vector<std::string> collectIn(const char* installDir, const char* programDir) {
    MapiFileDesc* list = reinterpret_cast<MapiFileDesc*>(&list); // overwritten on entry
    int count = logcollect::collectLogsIn(installDir, programDir, &list);
    std::vector<std::string> result = paths(list, count);
    logcollect::freeLogs(list, count);
    return result;
}

// The collection as a search per name would make it: each name in table
// order, the installation tree first, the program tree only if that failed.
std::vector<std::string> collectPerName(const char* installDir, const char* programDir) {
    std::vector<std::string> result;
    char found[260];
    for (const char* name : logcollect::logFileNames) {
        if (logcollect::findFileInTree(installDir, name, found) ||
            logcollect::findFileInTree(programDir, name, found)) {
            result.push_back(found);
        }
    }
    return result;
}

struct CollectLogs : ::testing::Test {
    test_tree::Tree tree;
    std::string install = makeDir(tree.root, "install");
    std::string program = makeDir(tree.root, "program");
    void SetUp() override {
        fake::registry() = fake::Registry();
        fake::programFileName().reset();
    }
};

} // namespace

TEST_F(CollectLogs, NothingFoundGivesNoList) {
    writeFile(install, "Java.log", ""); // empty: not a log
    writeFile(program, "readme.txt", "x");
    EXPECT_TRUE(collectIn(install.c_str(), program.c_str()).empty());
    EXPECT_TRUE(collectIn(nullptr, nullptr).empty());
}

TEST_F(CollectLogs, RecordsFollowTheTableOrder) {
    std::string java = writeFile(makeDir(install, "jre"), "java.LOG", "x");
    std::string content = writeFile(install, "Smartkortinnhold.txt", "x");
    EXPECT_EQ(collectIn(install.c_str(), nullptr), (std::vector<std::string>{content, java}));

    std::string torvane = writeFile(program, "TorvaneInstall.log", "x");
    std::string reader = writeFile(makeDir(program, "r"), "CardReader.log", "x");
    EXPECT_EQ(collectIn(install.c_str(), program.c_str()),
              (std::vector<std::string>{content, torvane, java, reader}));
}

// A name the installation tree yields is not looked for again; the program
// tree serves only the names still missing, also when it lies inside the
// installation tree.
TEST_F(CollectLogs, InstallationTreeComesFirst) {
    std::string inInstall = writeFile(install, "Java.log", "x");
    writeFile(program, "Java.log", "x");
    std::string reader = writeFile(program, "CardReader.log", "x");
    EXPECT_EQ(collectIn(install.c_str(), program.c_str()),
              (std::vector<std::string>{inInstall, reader}));

    std::string nested = makeDir(install, "bin");
    std::string torvane = writeFile(nested, "TorvaneInstall.log", "x");
    EXPECT_EQ(collectIn(install.c_str(), nested.c_str()),
              (std::vector<std::string>{torvane, inInstall}));
}

// collectLogs itself: the installation directory from the registry, the
// program directory from the program's own file name.
TEST_F(CollectLogs, TakesBothDirectoriesFromThePlatform) {
    std::string java = writeFile(install, "Java.log", "x");
    std::string reader = writeFile(program, "CardReader.log", "x");
    writeFile(tree.root, "TorvaneInstall.log", "x"); // beside the program dir: not searched
    fake::registry().setBytes(kAppPaths, "Path", install + '\0');
    fake::programFileName() = join(program, "Orvendel.exe");

    MapiFileDesc* list = nullptr;
    int count = logcollect::collectLogs(&list);
    EXPECT_EQ(paths(list, count), (std::vector<std::string>{java, reader}));
    logcollect::freeLogs(list, count);
    EXPECT_EQ(fake::registry().opens, 2); // the size call and the buffer call
    EXPECT_EQ(fake::registry().closes, 2);
    EXPECT_EQ(fake::registry().foreignKeys, 0);

    // A trailing separator on "Path" doubles it in the record.
    fake::registry().setBytes(kAppPaths, "Path", install + test_tree::join("", "") + '\0');
    count = logcollect::collectLogs(&list);
    std::string doubled = join(join(install, ""), "Java.log");
    EXPECT_EQ(paths(list, count), (std::vector<std::string>{doubled, reader}));
    logcollect::freeLogs(list, count);
}

TEST_F(CollectLogs, UnusableDirectoriesNarrowTheSearch) {
    writeFile(install, "Java.log", "x");
    std::string reader = writeFile(program, "CardReader.log", "x");
    fake::programFileName() = join(program, "Orvendel.exe");
    fake::registry().setBytes(kAppPaths, "Path", ""); // empty "Path": no installation directory
    MapiFileDesc* list = nullptr;
    int count = logcollect::collectLogs(&list);
    EXPECT_EQ(paths(list, count), std::vector<std::string>{reader});
    logcollect::freeLogs(list, count);

    // A program name without any separator, or one cut at the 400 bytes,
    // gives no program directory.
    for (std::string name : {std::string("Orvendel.exe"), join(program, std::string(400, 'x'))}) {
        fake::programFileName() = name;
        count = logcollect::collectLogs(&list);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(list, nullptr);
    }
}

// The single walk per tree gives exactly what a search per name gives, on
// generated trees: random nesting, hidden and empty files, directories named
// like the logs, case variants and matches at several depths.
TEST_F(CollectLogs, SingleWalkEqualsSearchPerName) {
    const char* variants[][3] = {
        {"Smartkortinnhold.txt", "SMARTKORTINNHOLD.TXT", "smartkortinnhold.txt"},
        {"TorvaneInstall.log", "torvaneinstall.log", "TORVANEINSTALL.LOG"},
        {"Java.log", "JAVA.LOG", "java.log"},
        {"CardReader.log", "cardreader.log", "CARDREADER.LOG"},
    };
    int found = 0;
    for (unsigned seed = 1; seed <= 25; ++seed) {
        std::mt19937 random(seed);
        auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        test_tree::Tree generated;
        // A name already there, also as a case variant (case-blind file
        // systems) or in its hidden form.
        auto taken = [](const std::string& dir, const std::string& name) {
            for (const std::string& listed : test_tree::listNames(dir)) {
                if (logcollect::namesEqual(listed.c_str(), name.c_str()) ||
                    logcollect::namesEqual(listed.c_str(), ("." + name).c_str())) {
                    return true;
                }
            }
            return false;
        };
        int entries = 0;
        // Fills dir with up to six entries; depth bounds the nesting.
        auto fill = [&](auto& self, const std::string& dir, int depth) -> void {
            int count = static_cast<int>(random() % 6);
            for (int i = 0; i < count && entries < 200; ++i, ++entries) {
                std::string name = chance(50) ? variants[random() % 4][random() % 3]
                                              : "f" + std::to_string(entries);
                if (taken(dir, name)) {
                    continue;
                }
                if (depth < 4 && chance(35)) {
                    makeDir(dir, name);
                    self(self, join(dir, name), depth + 1);
                } else {
                    writeFile(dir, name, chance(25) ? "" : "data");
                }
                if (chance(15)) {
                    test_tree::hide(dir, name);
                }
            }
        };
        std::string installTree = makeDir(generated.root, "i");
        std::string programTree = makeDir(generated.root, "p");
        fill(fill, installTree, 0);
        fill(fill, programTree, 0);
        std::string programDir = chance(30) ? installTree : programTree;

        std::vector<std::string> expected = collectPerName(installTree.c_str(), programDir.c_str());
        EXPECT_EQ(collectIn(installTree.c_str(), programDir.c_str()), expected) << "seed " << seed;
        found += static_cast<int>(expected.size());
    }
    EXPECT_GT(found, 25); // the trees did hold logs to find
}
