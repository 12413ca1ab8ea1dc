// Start-up of the Visual C++ build of Kvarsel.dll, which links no C or C++
// runtime library: its C functions are msvcrt.dll's, which initialises
// itself when loaded.
#include <windows.h>

namespace kvarsel {
void completeClassTypeInfo(); // class_table.cpp
}

// The entry point, under the name the linker looks for in a DLL. The C
// runtime's own entry would run static constructors and destructors; the
// library has none. On loading, the class's type information is completed
// (before any host code can ask for it).
extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        kvarsel::completeClassTypeInfo();
    return TRUE;
}
