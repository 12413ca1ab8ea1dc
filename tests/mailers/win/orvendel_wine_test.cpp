// Orvendel.exe end to end under Wine: the App Paths entry and the log trees
// made here, the recording MAPI32.DLL beside a copy of the program, and the
// record of what MAPISendMail was given compared byte for byte.
#include "machine_description_text.h"
#include "mailers/report_text.h"
#include "wine_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const unsigned long kFailed = 0xFFFFFFFF;

class OrvendelWine : public ::testing::Test {
  protected:
    WorkFolder work{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string program = work.path() + "\\prog";
    std::string install = work.path() + "\\install";
    std::string record = work.path() + "\\record.txt";

    void SetUp() override {
        removeAppPath();
        makeDirs(program);
        makeDirs(install);
        copyInto(binDir() + "\\Orvendel.exe", program);
    }
    void TearDown() override { removeAppPath(); }

    void withMailLibrary(const char* kind = "record") {
        copyInto(doublesDir() + "\\" + kind + "\\MAPI32.DLL", program);
    }
    std::string log(const std::string& path) {
        writeFile(path, "loggen\r\n");
        return path;
    }
    RunResult run() { return runWithRecord("\"" + program + "\\Orvendel.exe\"", program, record); }

    static std::string body(const std::string& directory, int count) {
        char first[1200], last[100];
        std::snprintf(first, sizeof first, mailers::kInstallDirLine,
                      static_cast<int>(directory.size()), directory.c_str());
        std::snprintf(last, sizeof last, mailers::kLogCountLine, count);
        return first + machineDescription() + last;
    }
    static std::string mailed(const std::string& body, const std::vector<std::string>& files) {
        return "load\n" + sendRecord(mailers::kInstallLogSubject, body, files) + "unload\n";
    }
};

// No entry: line 1 gives the unknown folder text and the program's own tree is searched;
// the records follow the order of the log names, not of the tree.
TEST_F(OrvendelWine, NoInstallEntrySearchesItsOwnTree) {
    withMailLibrary();
    std::string java = log(program + "\\Java.log");
    std::string content = log(program + "\\sub\\Smartkortinnhold.txt");
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(readFile(record), mailed(body(mailers::kUnknownInstallDir, 2), {content, java}));
}

// All four in the installation tree; a copy in the program's tree loses.
TEST_F(OrvendelWine, AllFourLogs) {
    withMailLibrary();
    setAppPath({{"Path", install}});
    std::string content = log(install + "\\Smartkortinnhold.txt");
    std::string torvane = log(install + "\\a\\TorvaneInstall.log");
    std::string java = log(install + "\\a\\b\\Java.log");
    std::string card = log(install + "\\CardReader.log");
    log(program + "\\Java.log");
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(readFile(record), mailed(body(install, 4), {content, torvane, java, card}));
}

TEST_F(OrvendelWine, NoLogFound) {
    withMailLibrary();
    setAppPath({{"Path", install}});
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(readFile(record), mailed(body(install, 0), {}));
}

// A "Path" ending in a backslash stands unchanged in line 1 and gives two
// backslashes in a row in the paths found below it.
TEST_F(OrvendelWine, PathEndingInBackslash) {
    withMailLibrary();
    setAppPath({{"Path", install + "\\"}});
    log(install + "\\logs\\CardReader.log");
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(readFile(record),
              mailed(body(install + "\\", 1), {install + "\\\\logs\\CardReader.log"}));
}

// A directory text too long for the report is cut to 607 characters; the
// other lines stand whole and the program's own tree is still searched.
TEST_F(OrvendelWine, DirectoryTooLongForTheReport) {
    withMailLibrary();
    std::string directory = "C:\\" + std::string(700, 'x');
    setAppPath({{"Path", directory}});
    std::string java = log(program + "\\Java.log");
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(readFile(record), mailed(body(directory.substr(0, 607), 1), {java}));
}

// No mail library, or one without MAPISendMail: status -1, nothing sent;
// the library without the entry is unloaded again.
TEST_F(OrvendelWine, NoMailClient) {
    log(program + "\\Java.log");
    EXPECT_EQ(run().exitCode, kFailed);
    EXPECT_FALSE(fileExists(record));

    withMailLibrary("noentry");
    EXPECT_EQ(run().exitCode, kFailed);
    EXPECT_EQ(readFile(record), "load\nunload\n");
}

} // namespace
