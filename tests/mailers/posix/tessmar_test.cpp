// The library through dlopen, as a host loads it: its one export, the
// message it hands on, and the failure without a composer.
#include "expected_body.h"
#include "mailers/report_text.h"
#include "recording_composer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using TessmarFunction = int (*)(const char*);

std::string libraryPath() {
    return std::string(std::getenv("KIT_BINARY_DIR")) + "/lib/libtessmar.so";
}

class Tessmar : public ::testing::Test {
  protected:
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    void* library = nullptr;
    TessmarFunction tessmar = nullptr;

    void SetUp() override {
        library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        tessmar = reinterpret_cast<TessmarFunction>(dlsym(library, "Tessmar"));
        ASSERT_NE(tessmar, nullptr);
    }
    void TearDown() override {
        if (library)
            dlclose(library);
    }

    Args message(const std::string& attached) {
        Args args{"--utf8", "--subject", mailers::kLogFileSubject, "--body",
                  machineDescriptionUtf8()};
        if (!attached.empty())
            args.insert(args.end(), {"--attach", staged(attached)});
        return args;
    }
};

// Two calls in a row each hand on one message with the one attachment; a
// path that names no file (or the empty path) still opens the composer,
// without the attachment.
TEST_F(Tessmar, MailsTheGivenFileEachCall) {
    RecordingComposer composer;
    ScopedEnv path("PATH", composer.binDir().c_str());
    std::string file = composer.workDir() + "/Card Reader.log";
    writeFile(file, "log\n");
    std::string missing = composer.workDir() + "/missing.log";

    EXPECT_EQ(tessmar(file.c_str()), 0);
    EXPECT_EQ(tessmar(file.c_str()), 0);
    EXPECT_EQ(tessmar(missing.c_str()), 0);
    EXPECT_EQ(tessmar(""), 0);
    EXPECT_EQ(composer.calls(),
              (std::vector<Args>{message(file), message(file), message(""), message("")}));
}

// A composer that fails did not take the message: the notice and -1.
TEST_F(Tessmar, ComposerFailureIsNoClient) {
    RecordingComposer composer(1);
    ScopedEnv path("PATH", composer.binDir().c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(tessmar("/etc/hostname"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), noMailClientNotice());
    EXPECT_EQ(composer.calls().size(), 1u);
}

TEST_F(Tessmar, NullPathIsRefused) {
    RecordingComposer composer;
    ScopedEnv path("PATH", composer.binDir().c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(tessmar(nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(composer.calls().empty());
}

TEST_F(Tessmar, WithoutComposerNoticeAndFailure) {
    RecordingComposer composer;
    ScopedEnv path("PATH", composer.workDir().c_str());
    for (int call = 0; call < 2; ++call) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tessmar("/etc/hostname"), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), noMailClientNotice());
    }
}

// Everything but Tessmar stays inside the library.
TEST(TessmarLibrary, ExportsOnlyTessmar) {
    std::string command = "nm -D --defined-only '" + libraryPath() + "'";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::vector<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, nm)) {
        std::string text(line);
        symbols.push_back(
            text.substr(text.rfind(' ') + 1, text.find_last_not_of("\n") - text.rfind(' ')));
    }
    ASSERT_EQ(pclose(nm), 0);
    EXPECT_EQ(symbols, std::vector<std::string>{"Tessmar"});
}

} // namespace
