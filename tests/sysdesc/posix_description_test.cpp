// The description on a system without Windows: the version comes from the
// kernel, and the registry and version information are absent.
#include "sysdesc/browser.h"
#include "sysdesc/windows_version.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstring>
#include <string>

namespace {

// Off Windows the query reports Unrecognised, fills the text with the kernel's system name and
// release joined by one space and cut to 127 characters, and takes major and minor from the
// release's leading numbers: a release of 6.1.0 must give 6 and 1.
TEST(PosixDescription, WindowsLineDescribesTheRunningKernel) {
    utsname names;
    ASSERT_EQ(uname(&names), 0);
    std::uint32_t major = 0, minor = 0, build = 0;
    char servicePack[200] = "";
    EXPECT_EQ(sysdesc::getWindowsVersion(&major, &minor, &build, servicePack),
              sysdesc::WindowsKind::Unrecognised);
    const std::string expectedText = std::string(names.sysname) + " " + names.release;
    EXPECT_EQ(servicePack, expectedText.substr(0, 127));
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor),
              std::string(names.release)
                  .substr(0, std::to_string(major).size() + 1 + std::to_string(minor).size()));

    char line[197];
    const int count = sysdesc::describeWindowsVersion(
        static_cast<std::uint32_t>(sysdesc::WindowsKind::Unrecognised), major, minor, build,
        servicePack, line);
    EXPECT_EQ(count, static_cast<int>(std::strlen(line)));
    // The unrecognised kind is named (Ukjent), the service-pack text follows the build after a
    // single space, and the line ends with a newline.
    const std::string expectedLine = "(Ukjent) Versjon " + std::to_string(major) + "." +
                                     std::to_string(minor) + ", Build " + std::to_string(build) +
                                     " " + servicePack + "\n";
    EXPECT_EQ(line, expectedLine);
}

TEST(PosixDescription, BrowserLineCarriesTheNotFoundTexts) {
    char version[100];
    char language[100];
    // Both browser lookups return -1 and leave their not-found texts in the field; the file
    // language lookup gives 0xFFFF for this executable.
    EXPECT_EQ(sysdesc::getBrowserVersion(version), -1);
    EXPECT_STREQ(version, "Finner ikke Internet Explorer");
    EXPECT_EQ(sysdesc::getBrowserLanguage(language), -1);
    EXPECT_STREQ(language, "Finner ikke Internet Explorer App Path");
    EXPECT_EQ(sysdesc::getFileLanguageId("/proc/self/exe"), 0xFFFF);
}

} // namespace
