#include "platform/dynlib.h"

#include <windows.h>

namespace platform {

LibraryHandle loadLibrary(const char* name) {
    return LoadLibraryA(name);
}

void* librarySymbol(LibraryHandle library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(LibraryHandle library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace platform
