# Kvarsel.dll with the Visual C++ C++ ABI, built on Debian: clang in MSVC
# mode and lld-link, with the Windows headers and import libraries of
# mingw-w64 (no Windows SDK, no Visual C++ runtime). The DLL links only
# system DLLs; its C functions come from msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_MT llvm-mt)
# There is no C runtime to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(KIT_MINGW_ROOT /usr/i686-w64-mingw32)
# The mingw-w64 headers expect GCC's predefined macros (__GNUC__ for their
# attribute spellings, _X86_ for the processor); clang accepts both.
set(_kit_flags "-fms-compatibility-version=19.00 -fgnuc-version=4.2.1 -D_X86_=1 -isystem ${KIT_MINGW_ROOT}/include")
set(CMAKE_C_FLAGS_INIT "${_kit_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_kit_flags} -fno-exceptions -fno-rtti")
# No default libraries (libcmt, oldnames, the C++ runtime): every binary
# brings its own start-up and imports from the system DLLs listed below.
# The import libraries are mingw-w64's, made without safe exception-handler
# tables, which Windows before XP SP2 does not know either. PE subsystem and
# operating-system version 4.0, so that Windows 98 and NT 4.0 load them.
set(_kit_link "-fuse-ld=lld-link -nostdlib -Wl,/nodefaultlib -Wl,/safeseh:no -Wl,/osversion:4.0")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_kit_link} -Xlinker /subsystem:windows,4.0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_kit_link}")
set(CMAKE_CXX_STANDARD_LIBRARIES
    "${KIT_MINGW_ROOT}/lib/libkernel32.a ${KIT_MINGW_ROOT}/lib/libuser32.a ${KIT_MINGW_ROOT}/lib/libmsvcrt.a")
set(CMAKE_C_STANDARD_LIBRARIES "${CMAKE_CXX_STANDARD_LIBRARIES}")

set(CMAKE_FIND_ROOT_PATH ${KIT_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
