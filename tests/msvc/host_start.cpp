// The process entry of a test host that links no C runtime start-up: the
// console subsystem's default entry name, an argument vector from the
// command line, and the exit status of hostMain.
#include "host_start.h"

#include <windows.h>

#include <stdarg.h>

namespace {
int failed = 0;
} // namespace

void host::print(const char* format, ...) {
    char line[1025]; // wvsprintfA writes at most 1024 bytes with the NUL
    va_list arguments;
    va_start(arguments, format);
    int length = wvsprintfA(line, format, arguments);
    va_end(arguments);
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
}

bool host::check(bool passed, const char* what, const char* file, int line) {
    if (passed) {
        print("ok: %s", what);
    } else {
        print("FAILED: %s (%s:%d)", what, file, line);
        ++failed;
    }
    return passed;
}

int host::failures() {
    return failed;
}

extern "C" void __cdecl mainCRTStartup() {
    // At most 16 arguments, split at spaces (the tests pass no quoted ones).
    static char text[4096];
    lstrcpynA(text, GetCommandLineA(), sizeof text);
    char* argv[17] = {};
    int argc = 0;
    for (char* p = text; *p && argc < 16;) {
        while (*p == ' ')
            *p++ = '\0';
        if (!*p)
            break;
        argv[argc++] = p;
        while (*p && *p != ' ')
            ++p;
    }
    ExitProcess(static_cast<UINT>(hostMain(argc, argv)));
}
