// The installation directory over a fake registry.
#include "fake_registry.h"
#include "logcollect/install_dir.h"

#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string sep(1, platform::kPathSeparator);
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vardelin.exe";

fake::Registry& registry() {
    return fake::registry();
}
// The host's App Paths key, with neither value yet.
void addKey() {
    registry().keys[kAppPaths];
}
// "Path" and the default value, stored bytes as given.
void setPath(const std::string& bytes) {
    registry().setBytes(kAppPaths, "Path", bytes);
}
void setDefault(const std::string& bytes) {
    registry().setBytes(kAppPaths, "", bytes);
}

struct InstallDir : ::testing::Test {
    void SetUp() override { registry() = fake::Registry(); }
    void TearDown() override {
        EXPECT_EQ(registry().opens, registry().closes);
        EXPECT_EQ(registry().foreignKeys, 0) << "a key that was not opened was used";
    }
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
        registry() = fake::Registry();
        addKey();
        setPath(value + '\0');
        setDefault("D:" + sep + "Other" + sep + "Vardelin.exe");
        EXPECT_EQ(lookUp(), value);
        EXPECT_EQ(registry().queriesOf(""), 0) << value;
    }
}

TEST_F(InstallDir, StoredTextIsEndedAtItsFirstZeroEvenWithoutTerminator) {
    addKey();
    setPath("C:" + sep + "Host"); // no terminator stored
    EXPECT_EQ(lookUp(), "C:" + sep + "Host");
    setPath(std::string("C:\0junk", 7));
    EXPECT_EQ(logcollect::getInstallDir(nullptr), 2);
}

// An empty or unreadable "Path" is none; the default value is not consulted.
TEST_F(InstallDir, PathPresentButUnusableGivesNoneWithoutFallBack) {
    addKey();
    setDefault("D:" + sep + "Host" + sep + "Vardelin.exe");
    for (std::string empty : {std::string(), std::string(1, '\0')}) {
        setPath(empty);
        EXPECT_EQ(lookUp(), "(none)");
    }
    setPath("D:" + sep + "Host");
    registry().readStatusOf["Path"] = 5; // ERROR_ACCESS_DENIED, the size query works
    EXPECT_EQ(lookUp(), "(none)");
    registry().readStatusOf.clear();
    registry().growAfterSizeQuery = 6; // no longer fits the read
    EXPECT_EQ(lookUp(), "(none)");
    EXPECT_EQ(registry().queriesOf(""), 0);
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
        registry() = fake::Registry();
        addKey();
        setDefault(c.value);
        EXPECT_EQ(lookUp(), c.expected) << c.value;
    }
    registry() = fake::Registry();
    addKey();
    setDefault("D:" + sep + "Tools" + sep + "Host" + sep + "Host.exe");
    EXPECT_EQ(logcollect::getInstallDir(nullptr), 13);
}

TEST_F(InstallDir, NoKeyOrNoValueGivesTheEmptyText) {
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(logcollect::getInstallDir(nullptr), 0);
    EXPECT_EQ(logcollect::getInstallDir(buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    addKey(); // a key with neither value
    EXPECT_EQ(lookUp(), "(none)");
    EXPECT_EQ(registry().opens, 1);
}

// The call with a buffer copies no more than the room the size call asked
// for: a value that grew in between is reported as none, not written past
// the caller's n + 1 bytes; one that shrank fits.
TEST_F(InstallDir, CopyIsBoundedByTheRoomTheSizeCallReported) {
    addKey();
    setPath("C:" + sep + "Host");
    int n = logcollect::getInstallDir(nullptr);
    ASSERT_EQ(n, 7);
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1 + 32, '#');
    setPath("C:" + sep + "Host" + sep + "grown" + sep + "longer");
    EXPECT_EQ(logcollect::getInstallDir(buffer.data()), 0);
    EXPECT_EQ(buffer[0], '\0');
    for (std::size_t i = 1; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '#') << i;
    }

    ASSERT_EQ(logcollect::getInstallDir(nullptr), 20);
    setPath("C:");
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
    addKey();
    registry().sizeQueryReportsMaximum = true;
    setPath("C:" + sep + "Host");
    EXPECT_EQ(lookUp(), "(none)");
    registry().keys[kAppPaths].erase("Path");
    setDefault("C:" + sep + "Host" + sep + "Host.exe");
    EXPECT_EQ(lookUp(), "(none)");
}
