# Cross-build for 32-bit Windows with MinGW-w64, win32 thread model: its
# libgcc and libstdc++ need no winpthreads, whose static copy imports
# functions that Windows 98, NT 4.0 and XP lack (GetTickCount64, the
# vectored exception handlers, TryEnterCriticalSection). Everything is
# linked statically below.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No MinGW runtime DLL beside the deliverables: libgcc and libstdc++ go into
# each binary. Subsystem and operating-system version 4.0 in the PE header,
# so that Windows 98 and NT 4.0 load the binaries.
set(_kit_pe_version
    "-Wl,--major-subsystem-version,4,--minor-subsystem-version,0,--major-os-version,4,--minor-os-version,0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static ${_kit_pe_version}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static ${_kit_pe_version}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static ${_kit_pe_version}")
