// The installation directory over a fake registry.
#include "fakes.h"
#include "logcollect/install_dir.h"

#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string sep(1, platform::kPathSeparator);

struct InstallDir : ::testing::Test {
    void SetUp() override { fakeRegistry = FakeRegistry(); }
    void TearDown() override { EXPECT_EQ(fakeRegistry.opens, fakeRegistry.closes); }
};

// The calling pattern: the size call, then (for n >= 1) a call with n + 1
// bytes. Returns the text; checks the two lengths agree and that nothing is
// written past the room.
std::string lookUp() {
    int n = logcollect::getInstallDir(nullptr);
    std::vector<char> buffer(static_cast<std::size_t>(n > 0 ? n : 0) + 1 + 16, '#');
    if (n < 1) {
        return "(none)";
    }
    int again = logcollect::getInstallDir(buffer.data());
    EXPECT_EQ(again, n);
    EXPECT_EQ(std::strlen(buffer.data()), static_cast<std::size_t>(n));
    for (std::size_t i = static_cast<std::size_t>(n) + 1; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '#');
    }
    return buffer.data();
}

} // namespace

TEST_F(InstallDir, PathValueIsTakenAsItStands) {
    const std::string values[] = {
        "D:" + sep + "Tools" + sep + "Host",
        "D:" + sep + "Tools" + sep + "Host" + sep, // trailing separator kept
        "\"D:" + sep + "Host\"",                   // quotes kept
        "D:" + sep + "A;D:" + sep + "B",           // a list is not split
        " D:" + sep + "Missing ",                  // blanks kept, not checked
    };
    for (const std::string& value : values) {
        fakeRegistry = FakeRegistry();
        fakeRegistry.keyExists = true;
        fakeRegistry.path = value + '\0';
        fakeRegistry.defaultValue = "D:" + sep + "Other" + sep + "Vardelin.exe";
        EXPECT_EQ(lookUp(), value);
        EXPECT_EQ(fakeRegistry.defaultQueries, 0) << value;
    }
}

TEST_F(InstallDir, StoredTextIsEndedAtItsFirstZeroEvenWithoutTerminator) {
    fakeRegistry.keyExists = true;
    fakeRegistry.path = "C:" + sep + "Host"; // no terminator stored
    EXPECT_EQ(lookUp(), "C:" + sep + "Host");
    fakeRegistry.path = std::string("C:\0junk", 7);
    EXPECT_EQ(logcollect::getInstallDir(nullptr), 2);
}

// An empty or unreadable "Path" is none; the default value is not consulted.
TEST_F(InstallDir, PathPresentButUnusableGivesNoneWithoutFallBack) {
    fakeRegistry.keyExists = true;
    fakeRegistry.defaultValue = "D:" + sep + "Host" + sep + "Vardelin.exe";
    for (std::string empty : {std::string(), std::string(1, '\0')}) {
        fakeRegistry.path = empty;
        EXPECT_EQ(lookUp(), "(none)");
    }
    fakeRegistry.path = "D:" + sep + "Host";
    fakeRegistry.pathReadFails = true;
    EXPECT_EQ(lookUp(), "(none)");
    fakeRegistry.pathReadFails = false;
    fakeRegistry.growAfterSizeQuery = sep + "grown"; // no longer fits the read
    EXPECT_EQ(lookUp(), "(none)");
    EXPECT_EQ(fakeRegistry.defaultQueries, 0);
}

TEST_F(InstallDir, MissingPathFallsBackToTheDefaultValuesDirectory) {
    struct Case {
        std::string value;
        std::string expected;
    } cases[] = {
        {"D:" + sep + "Tools" + sep + "Host" + sep + "Host.exe" + '\0',
         "D:" + sep + "Tools" + sep + "Host"},
        {"C:" + sep + "Host.exe", "C:"},
        {"\"C:" + sep + "Program" + sep + "Host.exe\"", "\"C:" + sep + "Program"},
        {"Host.exe", "(none)"},
        {std::string(), "(none)"},
    };
    for (const Case& c : cases) {
        fakeRegistry = FakeRegistry();
        fakeRegistry.keyExists = true;
        fakeRegistry.defaultValue = c.value;
        EXPECT_EQ(lookUp(), c.expected) << c.value;
    }
    fakeRegistry = FakeRegistry();
    fakeRegistry.keyExists = true;
    fakeRegistry.defaultValue = "D:" + sep + "Tools" + sep + "Host" + sep + "Host.exe";
    EXPECT_EQ(logcollect::getInstallDir(nullptr), 13);
}

TEST_F(InstallDir, NoKeyOrNoValueGivesTheEmptyText) {
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(logcollect::getInstallDir(nullptr), 0);
    EXPECT_EQ(logcollect::getInstallDir(buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    fakeRegistry.keyExists = true; // a key with neither value
    EXPECT_EQ(lookUp(), "(none)");
    EXPECT_EQ(fakeRegistry.opens, 1);
}

// The call with a buffer copies no more than the room the size call asked
// for: a value that grew in between is reported as none, not written past
// the caller's n + 1 bytes; one that shrank fits.
TEST_F(InstallDir, CopyIsBoundedByTheRoomTheSizeCallReported) {
    fakeRegistry.keyExists = true;
    fakeRegistry.path = "C:" + sep + "Host";
    int n = logcollect::getInstallDir(nullptr);
    ASSERT_EQ(n, 7);
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1 + 32, '#');
    fakeRegistry.path = "C:" + sep + "Host" + sep + "grown" + sep + "longer";
    EXPECT_EQ(logcollect::getInstallDir(buffer.data()), 0);
    EXPECT_EQ(buffer[0], '\0');
    for (std::size_t i = 1; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '#') << i;
    }

    ASSERT_EQ(logcollect::getInstallDir(nullptr), 20);
    fakeRegistry.path = "C:";
    EXPECT_EQ(logcollect::getInstallDir(buffer.data()), 2);
    EXPECT_STREQ(buffer.data(), "C:");

    // A buffer call with no size call before it has no known room.
    std::fill(buffer.begin(), buffer.end(), '#');
    EXPECT_EQ(logcollect::getInstallDir(buffer.data()), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
}

// A size that leaves no room for the two zero bytes beyond it cannot be
// given working storage: none, for "Path" and for the default value alike,
// and nothing is read into a copy smaller than the size the read is given.
TEST_F(InstallDir, SizeWithoutRoomForTheTerminatorsIsNone) {
    fakeRegistry.keyExists = true;
    fakeRegistry.sizeQueryReportsMaximum = true;
    fakeRegistry.path = "C:" + sep + "Host";
    EXPECT_EQ(lookUp(), "(none)");
    fakeRegistry.path.reset();
    fakeRegistry.defaultValue = "C:" + sep + "Host" + sep + "Host.exe";
    EXPECT_EQ(lookUp(), "(none)");
}
