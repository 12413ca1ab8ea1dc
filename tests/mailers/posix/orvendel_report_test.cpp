// The program's run in-process over a registry of the test's own: an
// installation directory too long for the report.
#include "expected_body.h"
#include "fake_registry.h"
#include "mailers/orvendel.h"
#include "recording_composer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vardelin.exe";

// Up to 607 characters the directory stands whole; a longer one is cut to
// 607 so that all four lines still fit in the report's 1000 bytes.
TEST(OrvendelReport, LongInstallDirIsCutAndAllLinesKept) {
    struct Case {
        size_t length, shown;
    } cases[] = {{606, 606}, {607, 607}, {608, 607}, {5000, 607}};
    for (const Case& c : cases) {
        RecordingComposer composer;
        ScopedEnv path("PATH", composer.binDir().c_str());
        std::string directory = "/" + std::string(c.length - 1, 'd');
        fake::registry() = fake::Registry();
        fake::registry().setBytes(kAppPaths, "Path", directory);

        EXPECT_EQ(mailers::runOrvendel(), 0);
        ASSERT_EQ(composer.calls().size(), 1u);
        ASSERT_GE(composer.calls()[0].size(), 5u);
        std::string body = composer.calls()[0][4];
        EXPECT_EQ(body, installDirLine(directory.substr(0, c.shown)) + machineDescriptionUtf8() +
                            logCountLine(0))
            << "directory of " << c.length;
    }
    fake::registry() = fake::Registry();
}

} // namespace
