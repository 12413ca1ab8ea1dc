// The export's text for an unreadable "Version" value carries no code.
#include "sysdesc/browser.h"
#include "fake_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kExplorerKey[] = "Software\\Microsoft\\Internet Explorer";

std::string version(int expectedResult) {
    char field[100];
    std::memset(field, 'Q', sizeof field);
    EXPECT_EQ(sysdesc::getBrowserVersion(field), expectedResult);
    EXPECT_EQ(fake::registry().opens, fake::registry().closes);
    return std::string(
        field, field + (std::memchr(field, 0, sizeof field) ? std::strlen(field) : sizeof field));
}

TEST(TessmarBrowserVersion, UnreadableValueHasNoCode) {
    fake::registry() = fake::Registry();
    fake::registry().keys[kExplorerKey];
    EXPECT_EQ(version(-1), "Finner ikke Internet Explorer versjon");
    fake::registry().setText(kExplorerKey, "Version", std::string(50, '1'));
    EXPECT_EQ(version(-1), "Finner ikke Internet Explorer versjon");
    fake::registry().setText(kExplorerKey, "Version", "6.0.2900.5512");
    EXPECT_EQ(version(0), "6.0.2900.5512");
    fake::registry().keys.clear();
    EXPECT_EQ(version(-1), "Finner ikke Internet Explorer");
}

} // namespace
