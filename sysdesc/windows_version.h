#pragma once
// The Windows line of the machine description.
#include <cstdint>

namespace sysdesc {

enum class WindowsKind : std::uint32_t {
    Unrecognised = 0x000,
    Windows3x = 0x001,
    Windows95 = 0x010,
    Windows95B = 0x012,
    Windows98 = 0x020,
    Windows98SE = 0x021,
    WindowsME = 0x040,
    WindowsNT3 = 0x080,
    WindowsNT4 = 0x081,
    Windows2000 = 0x100,
    WindowsXP = 0x200,
    WindowsVista = 0x400,
};

// Queries the platform's version; outputs that are null are not written,
// and none is written when the query fails. servicePack holds >= 128 bytes.
WindowsKind getWindowsVersion(std::uint32_t* major, std::uint32_t* minor, std::uint32_t* build,
                              char* servicePack);

// Writes the line (at most 196 characters, then a terminator) at
// destination; returns the characters written, without the terminator.
// Only the first 127 characters of servicePack are used.
int describeWindowsVersion(std::uint32_t kind, std::uint32_t major, std::uint32_t minor,
                           std::uint32_t build, const char* servicePack, char* destination);

// The kind of a version record, from the query's success flag and the
// record's values (platform id 0 Win32s, 1 Windows 9x, 2 NT). servicePack
// may be null; the build number plays no part today.
WindowsKind classifyWindowsVersion(bool querySucceeded, std::uint32_t platformId,
                                   std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                                   const char* servicePack);

} // namespace sysdesc
