#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {

LibraryHandle loadLibrary(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* librarySymbol(LibraryHandle library, const char* name) {
    return dlsym(library, name);
}

void freeLibrary(LibraryHandle library) {
    dlclose(library);
}

} // namespace platform
