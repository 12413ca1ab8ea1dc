/*
 * Tests the three parts of the Windows line: classifyWindowsVersion's rules over success, platform
 * id, major, minor and service-pack text; getWindowsVersion against the shared fake version
 * record; and the line describeWindowsVersion writes. The GetWindowsVersion fixture resets the
 * fake before every test to a 9x 4.10 record with service pack " A ", so each of its tests starts
 * from a Windows98SE result. Each described line is written inside a guarded area, so a write past
 * the 197-byte line fails the test.
 */
#include "fake_os_version.h"
#include "sysdesc/windows_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t k9x = platform::kPlatformWin32Windows;
constexpr std::uint32_t kNT = platform::kPlatformWin32NT;

// One classification row; servicePack may be null, and the rows expect it to classify as an empty
// text does.
struct ClassifyCase {
    bool succeeded;
    std::uint32_t platformId, major, minor;
    const char* servicePack;
    sysdesc::WindowsKind expected;
};

// The rows pin the rules: a failed query is Unrecognised whatever the record holds; platform 0 is
// 3.x at any version; on 9x, 4.0 is 95 B only when the second character is exactly 'B' or 'C',
// 4.10 is 98SE only when it is 'A', and 4.90 is ME; on NT, majors below 4 are NT 3, major 4 is NT
// 4 at any minor, 5.0, 5.1 and 6.0 are named, and every other version or platform id is
// Unrecognised.
TEST(ClassifyWindowsVersion, FollowsEveryRule) {
    const ClassifyCase cases[] = {
        {false, kNT, 5, 1, "", sysdesc::WindowsKind::Unrecognised},
        {true, 0, 3, 10, "", sysdesc::WindowsKind::Windows3x},
        {true, 0, 0, 0, nullptr, sysdesc::WindowsKind::Windows3x},
        // 95: the second character picks the edition, exactly and case-sensitively.
        {true, k9x, 4, 0, " C", sysdesc::WindowsKind::Windows95B},
        {true, k9x, 4, 0, " B", sysdesc::WindowsKind::Windows95B},
        {true, k9x, 4, 0, "xB", sysdesc::WindowsKind::Windows95B},
        {true, k9x, 4, 0, " A", sysdesc::WindowsKind::Windows95},
        {true, k9x, 4, 0, " b", sysdesc::WindowsKind::Windows95},
        {true, k9x, 4, 0, "B", sysdesc::WindowsKind::Windows95},
        {true, k9x, 4, 0, "", sysdesc::WindowsKind::Windows95},
        {true, k9x, 4, 0, nullptr, sysdesc::WindowsKind::Windows95},
        {true, k9x, 4, 10, " A ", sysdesc::WindowsKind::Windows98SE},
        {true, k9x, 4, 10, " a", sysdesc::WindowsKind::Windows98},
        {true, k9x, 4, 10, "A", sysdesc::WindowsKind::Windows98},
        {true, k9x, 4, 10, "", sysdesc::WindowsKind::Windows98},
        {true, k9x, 4, 90, " A", sysdesc::WindowsKind::WindowsME},
        {true, k9x, 4, 90, "", sysdesc::WindowsKind::WindowsME},
        {true, k9x, 4, 20, "", sysdesc::WindowsKind::Unrecognised},
        {true, k9x, 3, 95, "", sysdesc::WindowsKind::Unrecognised},
        {true, k9x, 5, 0, "", sysdesc::WindowsKind::Unrecognised},
        {true, kNT, 3, 51, "", sysdesc::WindowsKind::WindowsNT3},
        {true, kNT, 0, 0, "", sysdesc::WindowsKind::WindowsNT3},
        {true, kNT, 4, 0, "Service Pack 6a", sysdesc::WindowsKind::WindowsNT4},
        {true, kNT, 4, 99, "", sysdesc::WindowsKind::WindowsNT4},
        {true, kNT, 5, 0, "", sysdesc::WindowsKind::Windows2000},
        {true, kNT, 5, 1, "Service Pack 3", sysdesc::WindowsKind::WindowsXP},
        {true, kNT, 5, 2, "", sysdesc::WindowsKind::Unrecognised},
        {true, kNT, 6, 0, "", sysdesc::WindowsKind::WindowsVista},
        {true, kNT, 6, 1, "", sysdesc::WindowsKind::Unrecognised},
        {true, kNT, 10, 0, "", sysdesc::WindowsKind::Unrecognised},
        {true, kNT, 0xFFFFFFFF, 0, "", sysdesc::WindowsKind::Unrecognised}, // compared unsigned
        {true, 3, 5, 1, "", sysdesc::WindowsKind::Unrecognised},
        {true, platform::kPlatformOther, 6, 1, "Linux 6.1.0", sysdesc::WindowsKind::Unrecognised},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.platformId << " " << c.major << "." << c.minor << " '"
                                        << (c.servicePack ? c.servicePack : "(null)") << "'");
        // The build is 1234 in every row, so only the listed fields vary between rows.
        EXPECT_EQ(sysdesc::classifyWindowsVersion(c.succeeded, c.platformId, c.major, c.minor, 1234,
                                                  c.servicePack),
                  c.expected);
    }
}

class GetWindowsVersion : public testing::Test {
  protected:
    // A record the rules classify as Windows98SE: 9x, 4.10, second service-pack character 'A'.
    void SetUp() override {
        fakeOsVersion() = FakeOsVersion();
        auto& record = fakeOsVersion().record;
        record.platformId = k9x;
        record.major = 4;
        record.minor = 10;
        record.build = 0x040A08AE; // 9x keeps the version in the upper 16 bits
        std::strcpy(record.servicePack, " A ");
    }
};

TEST_F(GetWindowsVersion, WritesEveryOutputGiven) {
    std::uint32_t major = 0, minor = 0, build = 0;
    char servicePack[128];
    // Filled with '#' so a text copied without its terminator would fail the string comparison.
    std::memset(servicePack, '#', sizeof servicePack);
    EXPECT_EQ(sysdesc::getWindowsVersion(&major, &minor, &build, servicePack),
              sysdesc::WindowsKind::Windows98SE);
    EXPECT_EQ(major, 4u);
    EXPECT_EQ(minor, 10u);
    EXPECT_EQ(build, 0x040A08AEu);
    EXPECT_STREQ(servicePack, " A ");
}

// Each null output is skipped on its own; a single non-null pointer still receives its value, and
// the kind is returned either way.
TEST_F(GetWindowsVersion, WritesNoOutputNotGivenButStillClassifies) {
    EXPECT_EQ(sysdesc::getWindowsVersion(nullptr, nullptr, nullptr, nullptr),
              sysdesc::WindowsKind::Windows98SE);
    std::uint32_t minor = 7;
    EXPECT_EQ(sysdesc::getWindowsVersion(nullptr, &minor, nullptr, nullptr),
              sysdesc::WindowsKind::Windows98SE);
    EXPECT_EQ(minor, 10u);
}

TEST_F(GetWindowsVersion, FailedQueryWritesNothing) {
    // The record stays filled, so outputs left at their old values show a failed query copies
    // nothing, not even stale values.
    fakeOsVersion().succeeds = false; // the record still holds values
    std::uint32_t major = 11, minor = 22, build = 33;
    char servicePack[128] = "before";
    EXPECT_EQ(sysdesc::getWindowsVersion(&major, &minor, &build, servicePack),
              sysdesc::WindowsKind::Unrecognised);
    EXPECT_EQ(major, 11u);
    EXPECT_EQ(minor, 22u);
    EXPECT_EQ(build, 33u);
    EXPECT_STREQ(servicePack, "before");
}

constexpr std::uint32_t code(sysdesc::WindowsKind kind) {
    return static_cast<std::uint32_t>(kind);
}

// Writes the line into a buffer of exactly 197 bytes inside a guarded area
// and checks the count against the text.
std::string describe(std::uint32_t kind, std::uint32_t major, std::uint32_t minor,
                     std::uint32_t build, const char* servicePack) {
    // 197 bytes for the line plus 64 guard bytes; any write past index 196 turns a guard byte from
    // '#'.
    char area[197 + 64];
    std::memset(area, '#', sizeof area);
    const int count = sysdesc::describeWindowsVersion(kind, major, minor, build, servicePack, area);
    EXPECT_EQ(count, static_cast<int>(std::strlen(area)));
    // The count excludes the terminator, so 196 is the most a 197-byte line can report.
    EXPECT_LE(count, 196);
    for (std::size_t i = 197; i < sizeof area; ++i)
        EXPECT_EQ(area[i], '#') << "written past the line at " << i;
    // Converts up to the terminator, which the count check above has already found inside the
    // line.
    return area;
}

// Unnamed kind codes print as Ukjent with the code in decimal, so 0x80000000 gives 2147483648; the
// build prints whole in decimal, so 0x040A08AE gives 67766446; the service pack follows one space,
// so a leading space shows doubled, a null one leaves just the space, and percent signs in it
// print as they are.
TEST(DescribeWindowsVersion, BuildsTheLine) {
    struct Case {
        std::uint32_t kind, major, minor, build;
        const char* servicePack;
        const char* expected;
    } cases[] = {
        {code(sysdesc::WindowsKind::WindowsNT3), 3, 51, 1057, "Service Pack 5",
         "Windows NT 3 Versjon 3.51, Build 1057 Service Pack 5\n"},
        {code(sysdesc::WindowsKind::Unrecognised), 5, 2, 3790, "",
         "(Ukjent) Versjon 5.2, Build 3790 \n"},
        {code(sysdesc::WindowsKind::Unrecognised), 0, 0, 0, nullptr,
         "(Ukjent) Versjon 0.0, Build 0 \n"},
        {2, 1, 2, 3, "", "Ukjent (2) Versjon 1.2, Build 3 \n"},
        {0x80000000, 1, 2, 3, "", "Ukjent (2147483648) Versjon 1.2, Build 3 \n"},
        {code(sysdesc::WindowsKind::Windows98SE), 4, 10, 0x040A08AE, " A ",
         "Windows 98SE Versjon 4.10, Build 67766446  A \n"},
        {code(sysdesc::WindowsKind::WindowsXP), 5, 1, 2600, "100% %s%n%d",
         "Windows XP Versjon 5.1, Build 2600 100% %s%n%d\n"},
        {code(sysdesc::WindowsKind::Windows95B), 4, 0, 0x040003B6, " C",
         "Windows 95 B Versjon 4.0, Build 67109814  C\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.kind, c.major, c.minor, c.build, c.servicePack), c.expected);
}

// Every kind is replaced by its name, with nothing else in the line changed.
TEST(DescribeWindowsVersion, NamesEveryKind) {
    const std::pair<sysdesc::WindowsKind, const char*> names[] = {
        {sysdesc::WindowsKind::Unrecognised, "(Ukjent)"},
        {sysdesc::WindowsKind::Windows3x, "Windows 3.x"},
        {sysdesc::WindowsKind::Windows95, "Windows 95"},
        {sysdesc::WindowsKind::Windows95B, "Windows 95 B"},
        {sysdesc::WindowsKind::Windows98, "Windows 98"},
        {sysdesc::WindowsKind::Windows98SE, "Windows 98SE"},
        {sysdesc::WindowsKind::WindowsME, "Windows ME"},
        {sysdesc::WindowsKind::WindowsNT3, "Windows NT 3"},
        {sysdesc::WindowsKind::WindowsNT4, "Windows NT 4"},
        {sysdesc::WindowsKind::Windows2000, "Windows 2000"},
        {sysdesc::WindowsKind::WindowsXP, "Windows XP"},
        {sysdesc::WindowsKind::WindowsVista, "Windows Vista"},
    };
    for (const auto& [kind, name] : names)
        EXPECT_EQ(describe(code(kind), 1, 0, 0, ""),
                  std::string(name) + " Versjon 1.0, Build 0 \n");
    // Codes between the families are not names.
    EXPECT_EQ(describe(0x011, 1, 0, 0, ""), "Ukjent (17) Versjon 1.0, Build 0 \n");
}

// All four numbers at 4294967295 take 68 characters up to and including the space before the text,
// so a 127-character text and the newline make 196, leaving one byte of the 197 for the
// terminator; a 300-character text is cut to its first 127, giving the same line.
TEST(DescribeWindowsVersion, LongestLineIs196AndLongerTextsAreCut) {
    const std::string longest =
        "Ukjent (4294967295) Versjon 4294967295.4294967295, Build 4294967295 " +
        std::string(127, 'x') + "\n";
    ASSERT_EQ(longest.size(), 196u);
    const std::string text127(127, 'x');
    const std::string text300(300, 'x');
    EXPECT_EQ(describe(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, text127.c_str()), longest);
    EXPECT_EQ(describe(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, text300.c_str()), longest);
}

} // namespace
