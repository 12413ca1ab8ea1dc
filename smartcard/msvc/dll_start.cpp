// Start-up of the Visual C++ build of Kvarsel.dll, which links no C or C++
// runtime library: its C functions are msvcrt.dll's, which initialises
// itself when loaded.
#include <windows.h>

// The entry point, under the name the linker looks for in a DLL. The C
// runtime's own entry would run static constructors and destructors; the
// library has none, so the loader's notices need no work.
extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
