// The description against the real Windows operations (run under Wine):
// the version query for several releases, the registry and the version
// information of real executables.
#include "sysdesc/browser.h"
#include "wine_registry.h"
#include "sysdesc/windows_version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

const char kExplorerKey[] = "Software\\Microsoft\\Internet Explorer";
const char kPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
const char kWineKey[] = "Software\\Wine";
// The text the browser language lookup gives when it gets id 0xFFFF, its result when no language
// comes from the file.
const char kUnknownLanguage[] = "Ukjent spr\xE5k (Kode 0xFFFF)";

// The folder of this test program, where the helper programs are built.
std::string programFolder() {
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    // Keeps everything up to and including the last backslash; without one, find_last_of gives
    // npos, npos plus 1 wraps to 0, and the folder is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Runs a program and returns what it printed; bounded by a timeout.
std::string runAndCapture(const std::string& program) {
    // An inheritable pipe so the child can get the write end; the read end is then made
    // non-inheritable so the child holds only the write end.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return "(no pipe)";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + program + "\"";
    const BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // The parent closes its own copy of the write end straight away, so ReadFile reports the end
    // of the pipe once the child exits instead of blocking.
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char chunk[512];
        DWORD got = 0;
        // Reading stops near 64 KiB, at the end of the pipe or on a read error; after that the
        // wait is capped at 30 seconds, and a child still running then is terminated.
        while (output.size() < 65536 && ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) &&
               got > 0)
            output.append(chunk, got);
        if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        output = "(not started)";
    }
    CloseHandle(readEnd);
    return output;
}

// Each release is checked in a new probe process because a process reads the reported version when
// it starts, so changing the Wine key cannot affect this test process.
TEST(WineWindowsVersion, EachReleaseIsClassifiedAndDescribed) {
    SavedKey wine(HKEY_CURRENT_USER, kWineKey);
    struct Case {
        const char* release;
        sysdesc::WindowsKind kind;
        const char* linePrefix;
        bool buildCarriesVersion; // 9x reports its version in the build's upper 16 bits
    } cases[] = {
        {"win95", sysdesc::WindowsKind::Windows95, "Windows 95 Versjon 4.0, Build ", true},
        {"win98", sysdesc::WindowsKind::Windows98SE, "Windows 98SE Versjon 4.10, Build ", true},
        {"winme", sysdesc::WindowsKind::WindowsME, "Windows ME Versjon 4.90, Build ", true},
        {"nt40", sysdesc::WindowsKind::WindowsNT4, "Windows NT 4 Versjon 4.0, Build ", false},
        {"win2k", sysdesc::WindowsKind::Windows2000, "Windows 2000 Versjon 5.0, Build ", false},
        {"winxp", sysdesc::WindowsKind::WindowsXP, "Windows XP Versjon 5.1, Build ", false},
        {"vista", sysdesc::WindowsKind::WindowsVista, "Windows Vista Versjon 6.0, Build ", false},
        {"win7", sysdesc::WindowsKind::Unrecognised, "(Ukjent) Versjon 6.1, Build ", false},
        // Without a manifest that names it, later Windows reports 6.2.
        {"win10", sysdesc::WindowsKind::Unrecognised, "(Ukjent) Versjon ", false},
    };
    const std::string probe = programFolder() + "sysdesc_version_probe.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        // Stored as REG_SZ with its terminator, so the release name is read whole.
        setRegistryValue(HKEY_CURRENT_USER, kWineKey, "Version", REG_SZ,
                         std::string(c.release) + '\0');
        // The probe prints the kind on one line, then the Windows line.
        const std::string output = runAndCapture(probe);
        const std::size_t split = output.find('\n');
        ASSERT_NE(split, std::string::npos) << output;
        // strtoul stops at the newline, so only the kind on the first line is read.
        EXPECT_EQ(std::strtoul(output.c_str(), nullptr, 10), static_cast<unsigned long>(c.kind));
        const std::string line = output.substr(split + 1);
        EXPECT_EQ(line.rfind(c.linePrefix, 0), 0u) << line;
        EXPECT_EQ(line.back(), '\n');
        // On 9x the build carries the version above bit 16, so a number over 0xFFFF shows the
        // build was printed whole, not cut to its low 16 bits.
        if (c.buildCarriesVersion) {
            const unsigned long build =
                std::strtoul(line.c_str() + std::string(c.linePrefix).size(), nullptr, 10);
            EXPECT_GT(build, 0xFFFFul) << "the build number is written whole";
        }
    }
}

// Both SavedKey members are built before each test body and destroyed after it, in reverse order.
class WineBrowser : public testing::Test {
  protected:
    SavedKey explorer{HKEY_LOCAL_MACHINE, kExplorerKey};
    SavedKey appPath{HKEY_LOCAL_MACHINE, kPathKey};

    // Runs the lookup into a 100-byte field, checks its return value and gives back the field's
    // text.
    std::string version(int expectedResult) {
        char field[100];
        EXPECT_EQ(sysdesc::getBrowserVersion(field), expectedResult);
        return field;
    }
    std::string language(int expectedResult) {
        char field[100];
        EXPECT_EQ(sysdesc::getBrowserLanguage(field), expectedResult);
        return field;
    }
    void setVersion(DWORD type, const std::string& bytes) {
        setRegistryValue(HKEY_LOCAL_MACHINE, kExplorerKey, "Version", type, bytes);
    }
    void setPath(DWORD type, const std::string& path) {
        setRegistryValue(HKEY_LOCAL_MACHINE, kPathKey, "", type, path + '\0');
    }
};

TEST_F(WineBrowser, VersionValue) {
    setVersion(REG_SZ, std::string("11.0.9600.19036") + '\0');
    EXPECT_EQ(version(0), "11.0.9600.19036");
    // A stored value of up to 50 bytes is read, and the field comes back terminated even when the
    // stored bytes held no terminator; 50 characters plus a terminator, 51 bytes, fail with the
    // error text instead.
    setVersion(REG_SZ, std::string(49, '5') + '\0');
    EXPECT_EQ(version(0), std::string(49, '5'));
    setVersion(REG_BINARY, std::string(50, '6')); // no terminator stored
    EXPECT_EQ(version(0), std::string(50, '6'));
    setVersion(REG_SZ, std::string(50, '7') + '\0');
    EXPECT_EQ(version(-1), "Finner ikke Internet Explorer versjon (Feilkode EA)");
    // A missing value gives the error text with a different code than the one for a value that is
    // too long.
    deleteRegistryValue(HKEY_LOCAL_MACHINE, kExplorerKey, "Version");
    EXPECT_EQ(version(-1), "Finner ikke Internet Explorer versjon (Feilkode 2)");
}

TEST_F(WineBrowser, LanguageOfTheExecutable) {
    const std::string folder = programFolder();
    // Two helper executables whose version information yields different languages; the name comes
    // from the language table.
    setPath(REG_SZ, folder + "sysdesc_lang_nb.exe");
    EXPECT_EQ(language(0), "Norsk (Bokm\xE5l)");
    setPath(REG_SZ, folder + "sysdesc_lang_en_nb.exe");
    EXPECT_EQ(language(0), "Engelsk (US)");
    // No version information, no file, a path that is not expanded or unquoted.
    for (const std::string& path :
         {folder + "sysdesc_version_probe.exe", folder + "missing.exe",
          "\"" + folder + "sysdesc_lang_nb.exe\"", std::string("%SystemRoot%\\notepad.exe")}) {
        SCOPED_TRACE(path);
        setPath(REG_EXPAND_SZ, path);
        EXPECT_EQ(language(0), kUnknownLanguage);
    }
    // The raw ids behind the names above: the language table names 0x0414 Norsk (Bokmål) and
    // 0x0409 Engelsk (US).
    EXPECT_EQ(sysdesc::getFileLanguageId((folder + "sysdesc_lang_nb.exe").c_str()), 0x0414);
    EXPECT_EQ(sysdesc::getFileLanguageId((folder + "sysdesc_lang_en_nb.exe").c_str()), 0x0409);
}

TEST_F(WineBrowser, MissingAppPathEntry) {
    // With the default value removed but the key still present, the lookup gives the shorter text;
    // only once the key itself is gone does it give the App Path text.
    deleteRegistryValue(HKEY_LOCAL_MACHINE, kPathKey, "");
    EXPECT_EQ(language(-1), "Finner ikke Internet Explorer");
    deleteRegistryValue(HKEY_LOCAL_MACHINE, kPathKey, "Path");
    deleteRegistryKey(HKEY_LOCAL_MACHINE, kPathKey);
    EXPECT_EQ(language(-1), "Finner ikke Internet Explorer App Path");
}

} // namespace
