// The test doubles of MAPI32.DLL record when they are loaded and unloaded:
// an unload through FreeLibrary reads "unload", a library still loaded at
// process exit "detach at exit".
#include "mapi_double_record.h"

#include <windows.h>

void appendRecord(const std::string& text) {
    char path[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("KIT_MAPI_RECORD", path, sizeof path))
        return;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        appendRecord("load\n");
    else if (reason == DLL_PROCESS_DETACH)
        appendRecord(reserved ? "detach at exit\n" : "unload\n");
    return TRUE;
}
