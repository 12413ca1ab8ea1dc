#include "wine_support.h"

#include "temp_dir.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>

namespace {

const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vardelin.exe";

std::string fullPath(const std::string& path) {
    char full[MAX_PATH] = {};
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return full;
}

} // namespace

std::string testDir() {
    char name[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, name, sizeof name);
    std::string path = name;
    return path.substr(0, path.rfind('\\'));
}

std::string binDir() {
    return fullPath(testDir() + "\\..\\..\\bin");
}

std::string doublesDir() {
    return testDir() + "\\doubles";
}

WorkFolder::WorkFolder(const std::string& name) : path_(testDir() + "\\work\\" + name) {
    test_support::removeTree(path_);
    makeDirs(path_);
}

WorkFolder::~WorkFolder() {
    test_support::removeTree(path_);
}

void makeDirs(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

void copyInto(const std::string& file, const std::string& folder) {
    std::string name = file.substr(file.rfind('\\') + 1);
    if (!CopyFileA(file.c_str(), (folder + "\\" + name).c_str(), FALSE))
        throw std::runtime_error("cannot copy " + file);
}

void writeFile(const std::string& path, const std::string& content) {
    makeDirs(path.substr(0, path.rfind('\\')));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

std::string readFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string content;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, n);
    std::fclose(file);
    return content;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

RunResult runWithRecord(const std::string& commandLine, const std::string& folder,
                        const std::string& record) {
    SetEnvironmentVariableA("KIT_MAPI_RECORD", record.c_str());
    std::string output = folder + "\\stdout.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.c_str(), &startup, &process);
    SetEnvironmentVariableA("KIT_MAPI_RECORD", nullptr);
    CloseHandle(out);
    if (!started)
        throw std::runtime_error("cannot start " + commandLine);
    RunResult result = {0xDEADBEEF, {}};
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &result.exitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.output = readFile(output);
    return result;
}

void removeAppPath() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppPaths);
}

void setAppPath(const std::vector<std::pair<std::string, std::string>>& values) {
    removeAppPath();
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppPaths, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the App Paths key");
    for (const auto& value : values)
        RegSetValueExA(key, value.first.empty() ? nullptr : value.first.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.second.c_str()),
                       static_cast<DWORD>(value.second.size() + 1));
    RegCloseKey(key);
}

std::string hex(const std::string& bytes) {
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

std::string sendRecord(const std::string& subject, const std::string& body,
                       const std::vector<std::string>& paths) {
    std::string record = "MAPISendMail session=0 uiParam=0 flags=9 reserved=0\n"
                         "message ulReserved=0 subject=\"" +
                         subject +
                         "\" messageType=null dateReceived=null conversationID=null flFlags=0 "
                         "originator=null recipCount=0 recips=null fileCount=" +
                         std::to_string(paths.size()) +
                         " files=" + (paths.empty() ? "null" : "given") + "\n" +
                         "body=" + hex(body) + "\n";
    for (const std::string& path : paths)
        record += "file ulReserved=0 flFlags=0 nPosition=4294967295 pathName=\"" + path +
                  "\" fileName=null fileType=null\n";
    return record;
}
