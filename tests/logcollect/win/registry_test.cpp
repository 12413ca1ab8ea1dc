// The installation directory and the collection on Windows, against real
// values in the registry (HKLM, shared by every test of the prefix: this
// test holds the wine_registry lock) and real trees on the prefix's drive.
#include "logcollect/collect_logs.h"
#include "logcollect/find_file.h"
#include "logcollect/install_dir.h"
#include "test_tree.h"

#include "platform/path_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vardelin.exe";

struct Value {
    const char* name; // null: the default value
    std::string text;
    DWORD type;
};

struct RegistryWin : ::testing::Test {
    void SetUp() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey); }
    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey); }

    static void setKey(const std::vector<Value>& values) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        for (const Value& value : values) {
            EXPECT_EQ(RegSetValueExA(key, value.name, 0, value.type,
                                     reinterpret_cast<const BYTE*>(value.text.c_str()),
                                     static_cast<DWORD>(value.text.size() + 1)),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
};

std::string lookUp() {
    int n = logcollect::getInstallDir(nullptr);
    if (n < 1) {
        return "(none)";
    }
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(logcollect::getInstallDir(buffer.data()), n);
    return buffer.data();
}

} // namespace

TEST_F(RegistryWin, InstallDirFromTheAppPathsKey) {
    const std::string exe = "C:\\Tools\\Host\\Vardelin.exe";
    struct Case {
        std::vector<Value> values;
        std::string expected;
    } cases[] = {
        {{{"Path", "D:\\Host", REG_SZ}, {nullptr, exe, REG_SZ}}, "D:\\Host"},
        {{{"Path", "D:\\Host\\", REG_SZ}}, "D:\\Host\\"},
        {{{"Path", "\"D:\\Host dir\"", REG_SZ}}, "\"D:\\Host dir\""},
        {{{"Path", "%ProgramFiles%\\Host", REG_EXPAND_SZ}}, "%ProgramFiles%\\Host"},
        {{{"Path", "", REG_SZ}, {nullptr, exe, REG_SZ}}, "(none)"},
        {{{nullptr, exe, REG_SZ}}, "C:\\Tools\\Host"},
        {{{nullptr, "C:\\Vardelin.exe", REG_SZ}}, "C:"},
        {{{nullptr, "\"C:\\Program Files\\Host\\Vardelin.exe\"", REG_SZ}},
         "\"C:\\Program Files\\Host"},
        {{{nullptr, "Vardelin.exe", REG_SZ}}, "(none)"},
        {{}, "(none)"},
    };
    for (const Case& c : cases) {
        setKey(c.values);
        EXPECT_EQ(lookUp(), c.expected);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    char buffer[4] = "##";
    EXPECT_EQ(logcollect::getInstallDir(nullptr), 0);
    EXPECT_EQ(logcollect::getInstallDir(buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

// The whole collection: "Path" (with a trailing backslash) names a real
// tree; the program's own directory is searched for the rest.
TEST_F(RegistryWin, CollectsFromTheRegisteredTree) {
    test_tree::Tree tree;
    std::string java = test_tree::writeFile(test_tree::makeDir(tree.root, "jre"), "JAVA.LOG", "x");
    test_tree::writeFile(tree.root, "CardReader.log", "");
    setKey({{"Path", tree.root + "\\", REG_SZ}});

    char program[400] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    *std::strrchr(program, '\\') = '\0';
    std::vector<std::string> expected;
    char found[260];
    std::string installDir = tree.root + "\\";
    for (const char* name : logcollect::logFileNames) {
        if (logcollect::findFileInTree(installDir.c_str(), name, found) ||
            logcollect::findFileInTree(program, name, found)) {
            expected.push_back(found);
        }
    }

    MapiFileDesc* list = nullptr;
    int count = logcollect::collectLogs(&list);
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].nPosition, 0xFFFFFFFFul);
        got.push_back(list[i].lpszPathName);
    }
    logcollect::freeLogs(list, count);
    EXPECT_EQ(got, expected);
    std::string doubled = tree.root + "\\\\jre\\JAVA.LOG";
    EXPECT_NE(std::find(got.begin(), got.end(), doubled), got.end()) << java;
}

// In a double-byte code page a trail byte of 0x5C is not a backslash. Runs
// where the code page is double-byte (CTest runs it once under a Japanese
// locale, with KIT_EXPECT_DBCS set so that it cannot silently skip).
TEST_F(RegistryWin, DoubleByteTextIsCutAtTheLastRealBackslash) {
    if (!IsDBCSLeadByte(0x95)) {
        if (std::getenv("KIT_EXPECT_DBCS")) {
            FAIL() << "code page " << GetACP() << " is not double-byte";
        }
        GTEST_SKIP() << "code page " << GetACP() << " is single-byte";
    }
    // "\x95\x5C" is one double-byte character whose second byte is 0x5C.
    const std::string value = "C:\\Host\\\x95\x5C.exe";
    EXPECT_EQ(platform::lastPathSeparator(value.c_str()), value.c_str() + 7);
    setKey({{nullptr, value, REG_SZ}});
    EXPECT_EQ(lookUp(), "C:\\Host");
}
