#pragma once
// Loading a shared library by name at run time. Each successful load takes
// one reference on the library; each free gives one back, and the library
// is unloaded when the last reference goes.
namespace platform {

using LibraryHandle = void*;

// The library's handle, or null when it cannot be loaded. A bare name is
// looked up by the platform's ordinary search order.
LibraryHandle loadLibrary(const char* name);
// The address of an exported symbol, or null when the library lacks it.
void* librarySymbol(LibraryHandle library, const char* name);
void freeLibrary(LibraryHandle library);

} // namespace platform
