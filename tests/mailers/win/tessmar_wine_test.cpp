// Tessmar.dll under Wine through a host that calls it as the application
// does, with the recording MAPI32.DLL beside the host.
#include "machine_description_text.h"
#include "mailers/report_text.h"
#include "wine_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TessmarWine : public ::testing::Test {
  protected:
    WorkFolder work{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string host = work.path() + "\\host";
    std::string record = work.path() + "\\record.txt";

    void SetUp() override {
        makeDirs(host);
        copyInto(testDir() + "\\tessmar_host.exe", host);
        copyInto(binDir() + "\\Tessmar.dll", host);
    }
    void withMailLibrary(const char* kind = "record") {
        copyInto(doublesDir() + "\\" + kind + "\\MAPI32.DLL", host);
    }
    RunResult call(const std::string& arguments) {
        return runWithRecord("\"" + host + "\\tessmar_host.exe\" " + arguments, host, record);
    }
    static std::string mailed(const std::string& path) {
        return "load\n" + sendRecord(mailers::kLogFileSubject, machineDescription(), {path}) +
               "unload\n";
    }
};

// Each call binds, sends one attachment record with the path as given, and
// unloads; the callee removes its argument (stdcall). A path naming no
// file, and the empty path, are passed on unchanged.
TEST_F(TessmarWine, MailsTheGivenPathEachCall) {
    withMailLibrary();
    std::string file = work.path() + "\\data\\Card Reader.log";
    writeFile(file, "loggen\r\n");
    std::string missing = work.path() + "\\data\\finnes ikke.log";
    RunResult result = call("\"" + file + "\" \"" + file + "\" \"" + missing + "\" \"\"");
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(result.output, "Tessmar=0 stack=0\nTessmar=0 stack=0\nTessmar=0 stack=0\n"
                             "Tessmar=0 stack=0\n");
    EXPECT_EQ(readFile(record), mailed(file) + mailed(file) + mailed(missing) + mailed(""));
}

// A null path is refused before anything is loaded.
TEST_F(TessmarWine, NullPathIsRefused) {
    withMailLibrary();
    RunResult result = call("-null");
    EXPECT_EQ(result.output, "Tessmar=-1 stack=0\n");
    EXPECT_FALSE(fileExists(record));
}

TEST_F(TessmarWine, NoMailClient) {
    RunResult result = call("C:\\a.log C:\\a.log");
    EXPECT_EQ(result.output, "Tessmar=-1 stack=0\nTessmar=-1 stack=0\n");
    EXPECT_FALSE(fileExists(record));

    withMailLibrary("noentry");
    result = call("C:\\a.log");
    EXPECT_EQ(result.output, "Tessmar=-1 stack=0\n");
    EXPECT_EQ(readFile(record), "load\nunload\n");
}

} // namespace
