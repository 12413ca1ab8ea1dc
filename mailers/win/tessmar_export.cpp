#include "mailers/tessmar.h"

#include <windows.h>

// The library's one export, stdcall (the callee pops its argument) and
// undecorated through tessmar.def.
extern "C" int WINAPI Tessmar(const char* path) {
    return mailers::mailLogFile(path);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
