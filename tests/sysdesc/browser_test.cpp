// The browser lookups over fake registry and version information, with the
// program's text for an unreadable "Version" value.
#include "alloc_counter.h"
#include "sysdesc/browser.h"
#include "fake_registry.h"
#include "fake_version_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kExplorerKey[] = "Software\\Microsoft\\Internet Explorer";
const char kPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
const char kUnknownLanguage[] = "Ukjent spr\xE5k (Kode 0xFFFF)";

class BrowserLookup : public testing::Test {
  protected:
    void SetUp() override {
        fake::registry() = fake::Registry();
        fakeVersionInfo() = FakeVersionInfo();
    }
    void TearDown() override { failNothrowAllocations(false); }

    // Runs a lookup into a 100-byte field filled with junk, and checks that
    // every key it opened was closed and everything it took was released.
    template <typename Lookup> std::string run(Lookup lookup, int expectedResult) {
        std::memset(field, 'Q', sizeof field);
        const long before = liveNothrowBlocks();
        EXPECT_EQ(lookup(field), expectedResult);
        EXPECT_EQ(liveNothrowBlocks(), before) << "a block or buffer was not released";
        EXPECT_EQ(fake::registry().opens, fake::registry().closes) << "a key was left open";
        const void* end = std::memchr(field, '\0', sizeof field);
        EXPECT_NE(end, nullptr) << "the field is not terminated";
        return end ? std::string(field) : std::string();
    }
    char field[100];
};

TEST_F(BrowserLookup, VersionIsCopiedByteForByte) {
    fake::registry().setText(kExplorerKey, "Version", "9.11.9600.\xE5\x01");
    EXPECT_EQ(run(sysdesc::getBrowserVersion, 0), "9.11.9600.\xE5\x01");
    EXPECT_EQ(fake::registry().opens, 1);
}

TEST_F(BrowserLookup, VersionFailures) {
    struct Case {
        const char* name;
        bool keyPresent;
        const char* value; // null: no "Version" value
        std::size_t length;
        long readStatus;
        const char* expected;
    } cases[] = {
        {"key missing", false, nullptr, 0, 0, "Finner ikke Internet Explorer"},
        {"value missing", true, nullptr, 0, 0,
         "Finner ikke Internet Explorer versjon (Feilkode 2)"},
        {"51 bytes", true, "12345678901234567890123456789012345678901234567890", 51, 0,
         "Finner ikke Internet Explorer versjon (Feilkode EA)"},
        {"access denied", true, "9.0", 4, 5, "Finner ikke Internet Explorer versjon (Feilkode 5)"},
        {"eight-digit code", true, "9.0", 4, static_cast<long>(0x7FFFFFFF),
         "Finner ikke Internet Explorer versjon (Feilkode 7FFFFFFF)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.keyPresent)
            fake::registry().keys[kExplorerKey];
        if (c.value)
            fake::registry().setBytes(kExplorerKey, "Version", std::string(c.value, c.length));
        fake::registry().readStatus = c.readStatus;
        EXPECT_EQ(run(sysdesc::getBrowserVersion, -1), c.expected);
    }
}

TEST_F(BrowserLookup, VersionOfExactly50BytesIsRead) {
    const std::string text(49, '7');
    fake::registry().setText(kExplorerKey, "Version", text);
    EXPECT_EQ(run(sysdesc::getBrowserVersion, 0), text);
}

TEST_F(BrowserLookup, VersionWithoutTerminatorEndsAfterTheBytesRead) {
    fake::registry().setBytes(kExplorerKey, "Version", std::string(50, '8'));
    EXPECT_EQ(run(sysdesc::getBrowserVersion, 0), std::string(50, '8'));
    fake::registry().setBytes(kExplorerKey, "Version", "11.0");
    EXPECT_EQ(run(sysdesc::getBrowserVersion, 0), "11.0");
}

class BrowserLanguage : public BrowserLookup {
  protected:
    void SetUp() override {
        BrowserLookup::SetUp();
        fake::registry().setText(kPathKey, "", "C:\\ie\\iexplore.exe");
    }
    void setExecutable(FakeVersionFile file) {
        fakeVersionInfo().files["C:\\ie\\iexplore.exe"] = std::move(file);
    }
};

TEST_F(BrowserLanguage, NamesTheFirstTranslationsLanguage) {
    setExecutable(FakeVersionFile::withTranslations({{0x0414, 0x04E4}}));
    EXPECT_EQ(run(sysdesc::getBrowserLanguage, 0), "Norsk (Bokm\xE5l)");
    setExecutable(FakeVersionFile::withTranslations({{0x0409, 1200}, {0x0414, 1252}}));
    EXPECT_EQ(run(sysdesc::getBrowserLanguage, 0), "Engelsk (US)");
    setExecutable(FakeVersionFile::withTranslations({{0x0417, 1252}}));
    EXPECT_EQ(run(sysdesc::getBrowserLanguage, 0), "Ukjent spr\xE5k (Kode 0x0417)");
    EXPECT_EQ(fakeVersionInfo().pathsAsked.back(), "C:\\ie\\iexplore.exe");
}

TEST_F(BrowserLanguage, RegistryFailures) {
    struct Case {
        const char* name;
        void (*arrange)(fake::Registry&);
        const char* expected;
    } cases[] = {
        {"App Paths missing", [](fake::Registry& r) { r.keys.erase(kPathKey); },
         "Finner ikke Internet Explorer App Path"},
        {"default value missing", [](fake::Registry& r) { r.keys[kPathKey].clear(); },
         "Finner ikke Internet Explorer"},
        {"length unreadable", [](fake::Registry& r) { r.sizeQueryStatus = 5; },
         "Finner ikke Internet Explorer"},
        {"value unreadable", [](fake::Registry& r) { r.readStatus = 5; },
         "Finner ikke Internet Explorer i Registry"},
        {"value grew after its length was asked",
         [](fake::Registry& r) { r.growAfterSizeQuery = 300; },
         "Finner ikke Internet Explorer i Registry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange(fake::registry());
        EXPECT_EQ(run(sysdesc::getBrowserLanguage, -1), c.expected);
        EXPECT_TRUE(fakeVersionInfo().pathsAsked.empty());
    }
}

TEST_F(BrowserLanguage, NoBufferForThePathIsAnError) {
    failNothrowAllocations(true);
    EXPECT_EQ(run(sysdesc::getBrowserLanguage, -1), "Finner ikke Internet Explorer i Registry");
}

TEST_F(BrowserLanguage, PathIsUsedExactlyAsStored) {
    struct Case {
        std::string stored;
        std::string asked;
    } cases[] = {
        {std::string("C:\\ie\\iexplore.exe"), "C:\\ie\\iexplore.exe"}, // no terminator stored
        {std::string("\"C:\\ie\\iexplore.exe\"", 20) + '\0', "\"C:\\ie\\iexplore.exe\""},
        {std::string("%ProgramFiles%\\ie.exe") + '\0', "%ProgramFiles%\\ie.exe"},
        {std::string(), ""},
    };
    setExecutable(FakeVersionFile::withTranslations({{0x0414, 1252}}));
    for (const Case& c : cases) {
        fake::registry().setBytes(kPathKey, "", c.stored);
        fakeVersionInfo().pathsAsked.clear();
        const std::string name = run(sysdesc::getBrowserLanguage, 0);
        ASSERT_EQ(fakeVersionInfo().pathsAsked.size(), 1u);
        EXPECT_EQ(fakeVersionInfo().pathsAsked[0], c.asked);
        EXPECT_EQ(name, c.asked == "C:\\ie\\iexplore.exe" ? "Norsk (Bokm\xE5l)" : kUnknownLanguage);
    }
}

TEST_F(BrowserLanguage, NoLanguageInTheExecutable) {
    struct Case {
        const char* name;
        void (*arrange)(FakeVersionFile&);
    } cases[] = {
        {"no version information", nullptr},
        {"read fails", [](FakeVersionFile& f) { f.readFails = true; }},
        {"no translation table", [](FakeVersionFile& f) { f.hasTranslation = false; }},
        {"empty translation table", [](FakeVersionFile& f) { f.translationLength = 0; }},
        {"table of one byte", [](FakeVersionFile& f) { f.translationLength = 1; }},
        {"table past the block",
         [](FakeVersionFile& f) {
             f.translationOffset = static_cast<std::ptrdiff_t>(f.block.size()) - 1;
         }},
        {"table before the block", [](FakeVersionFile& f) { f.translationOffset = -4; }},
        {"block of one byte", [](FakeVersionFile& f) { f.block.resize(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeVersionInfo() = FakeVersionInfo();
        if (c.arrange) {
            FakeVersionFile file = FakeVersionFile::withTranslations({{0x0414, 1252}});
            c.arrange(file);
            setExecutable(file);
        }
        EXPECT_EQ(run(sysdesc::getBrowserLanguage, 0), kUnknownLanguage);
    }
}

TEST_F(BrowserLanguage, NoBlockForTheVersionInformation) {
    setExecutable(FakeVersionFile::withTranslations({{0x0414, 1252}}));
    failNothrowAllocations(true);
    const long before = liveNothrowBlocks();
    EXPECT_EQ(sysdesc::getFileLanguageId("C:\\ie\\iexplore.exe"), 0xFFFF);
    EXPECT_EQ(liveNothrowBlocks(), before);
}

TEST_F(BrowserLanguage, TableAtTheVeryEndOfTheBlockIsRead) {
    FakeVersionFile file = FakeVersionFile::withTranslations({{0x0814, 1252}});
    file.block.resize(file.block.size() - 2); // only the language word remains
    file.translationLength = 2;
    setExecutable(file);
    EXPECT_EQ(sysdesc::getFileLanguageId("C:\\ie\\iexplore.exe"), 0x0814);
}

} // namespace
