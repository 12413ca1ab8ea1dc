// The program end to end: its own directory tree searched, the report, the
// composer's arguments and the exit status.
#include "expected_body.h"
#include "mailers/report_text.h"
#include "recording_composer.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

class Orvendel : public ::testing::Test {
  protected:
    RecordingComposer composer;
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    // The program's directory, with a blank in its name.
    std::string program = composer.workDir() + "/Program Files";
    std::string errors = composer.workDir() + "/stderr.txt";

    void SetUp() override {
        fs::create_directories(program);
        fs::copy_file(std::string(std::getenv("KIT_BINARY_DIR")) + "/bin/orvendel",
                      program + "/orvendel");
    }

    std::string log(const std::string& relative, const std::string& content = "log\n") {
        fs::create_directories(fs::path(program + "/" + relative).parent_path());
        writeFile(program + "/" + relative, content);
        return program + "/" + relative;
    }
};

// The logs of the program's own tree, in the order of the log names; an
// empty file is passed over; with no installation entry line 1 reads
// "Ukjent".
TEST_F(Orvendel, MailsTheLogsOfItsOwnTree) {
    ScopedEnv path("PATH", (composer.binDir() + ":/usr/bin:/bin").c_str());
    std::string cardReader = log("a/b/CardReader.log");
    std::string java = log("a/Java.log");
    log("TorvaneInstall.log", "");
    std::string content = log("Smartkortinnhold.txt");

    ASSERT_EQ(runProgram({program + "/orvendel"}, errors), 0) << readFile(errors);
    ASSERT_EQ(composer.calls().size(), 1u);
    EXPECT_EQ(
        composer.calls()[0],
        (Args{"--utf8", "--subject", mailers::kInstallLogSubject, "--body",
              unknownInstallDirLine() + machineDescriptionUtf8() + logCountLine(3), "--attach",
              staged(content), "--attach", staged(java), "--attach", staged(cardReader)}));
}

TEST_F(Orvendel, NoLogFound) {
    ScopedEnv path("PATH", (composer.binDir() + ":/usr/bin:/bin").c_str());
    ASSERT_EQ(runProgram({program + "/orvendel"}, errors), 0) << readFile(errors);
    ASSERT_EQ(composer.calls().size(), 1u);
    ASSERT_EQ(composer.calls()[0].size(), 5u) << "no attachment expected";
    EXPECT_EQ(composer.calls()[0][4],
              unknownInstallDirLine() + machineDescriptionUtf8() + logCountLine(0));
}

// Without a composer: the notice, status -1 (255), and no directory is
// listed (traced: the same program lists its tree when a composer is
// there).
TEST_F(Orvendel, WithoutComposerNoticeAndNoSearch) {
    std::string strace = "/usr/bin/strace";
    if (!fs::exists(strace))
        GTEST_SKIP() << "strace is not installed (scripts/packages.txt lists it)";
    log("Java.log");
    std::string trace = composer.workDir() + "/trace.txt";
    // LeakSanitizer cannot run under ptrace; the untraced runs check leaks.
    ScopedEnv noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
    Args traced{
        strace, "-qq", "-e", "trace=getdents64,getdents", "-o", trace, program + "/orvendel"};
    {
        ScopedEnv noComposer("PATH", composer.workDir().c_str());
        EXPECT_EQ(runProgram(traced, errors), 255);
        EXPECT_EQ(readFile(errors), noMailClientNotice());
        EXPECT_EQ(readFile(trace).find("getdents"), std::string::npos) << readFile(trace);
        EXPECT_TRUE(composer.calls().empty());
    }
    ScopedEnv path("PATH", composer.binDir().c_str());
    EXPECT_EQ(runProgram(traced, errors), 0) << readFile(errors);
    EXPECT_NE(readFile(trace).find("getdents"), std::string::npos);
}

} // namespace
