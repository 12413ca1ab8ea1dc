#pragma once
// The platform's PC/SC client library as the smart-card library binds it at
// run time: its file name, and for each entry point of the list
// (platform/pcsc_entry_points.h) its slot, its name and its type, taken
// from the platform's own declarations. pcsc-lite declares DWORD and LONG
// as unsigned long and long; other platforms differ (32-bit DWORD), so
// callers pass DWORD-typed values.
#include "platform/pcsc_entry_points.h"

#if defined(_WIN32)
#include <windows.h>
#include <winscard.h>
#else
#include <PCSC/winscard.h>
#endif

#if defined(_WIN32)
// The calling convention of the entry points, for code that defines some.
#define KIT_PCSC_CALL WINAPI
#define KIT_PCSC_PLATFORM_NAME(windowsName, pcscLiteName) windowsName
#define KIT_PCSC_PLATFORM_NAME_TEXT(windowsName, pcscLiteName) #windowsName
#else
#define KIT_PCSC_CALL
#define KIT_PCSC_PLATFORM_NAME(windowsName, pcscLiteName) pcscLiteName
#define KIT_PCSC_PLATFORM_NAME_TEXT(windowsName, pcscLiteName) #pcscLiteName
#endif

namespace platform::pcsc {

// The library's file name, as loadLibrary takes it (win/ and linux/
// pcsc_library.cpp).
extern const char libraryName[];

#if defined(_WIN32)
using ReaderState = SCARD_READERSTATEA;
#else
using ReaderState = SCARD_READERSTATE;
#endif

// The entry points in binding order: establishContextSlot, ...
enum Slot {
#define KIT_PCSC_SLOT(member, windowsName, pcscLiteName) member##Slot,
    KIT_PCSC_ENTRY_POINTS(KIT_PCSC_SLOT)
#undef KIT_PCSC_SLOT
        slotCount
};

// Each slot's type (Fn) and name on this platform.
template <Slot> struct EntryPoint;
#define KIT_PCSC_ENTRY_POINT(member, windowsName, pcscLiteName)                                    \
    template <> struct EntryPoint<member##Slot> {                                                  \
        using Fn = decltype(&KIT_PCSC_PLATFORM_NAME(windowsName, pcscLiteName));                   \
        static constexpr const char* name =                                                        \
            KIT_PCSC_PLATFORM_NAME_TEXT(windowsName, pcscLiteName);                                \
    };
KIT_PCSC_ENTRY_POINTS(KIT_PCSC_ENTRY_POINT)
#undef KIT_PCSC_ENTRY_POINT

// Entry-point names, in slot order.
inline constexpr const char* entryPointNames[slotCount] = {
#define KIT_PCSC_NAME(member, windowsName, pcscLiteName) EntryPoint<member##Slot>::name,
    KIT_PCSC_ENTRY_POINTS(KIT_PCSC_NAME)
#undef KIT_PCSC_NAME
};

// A table of the entry points by member name (establishContext, ...).
struct EntryPoints {
#define KIT_PCSC_FIELD(member, windowsName, pcscLiteName) EntryPoint<member##Slot>::Fn member;
    KIT_PCSC_ENTRY_POINTS(KIT_PCSC_FIELD)
#undef KIT_PCSC_FIELD
};

} // namespace platform::pcsc
