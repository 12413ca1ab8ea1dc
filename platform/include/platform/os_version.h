#pragma once
// The running system's version record: what the Windows line is made of.
#include <cstdint>

namespace platform {

// Platform ids as the Windows version record spells them.
constexpr std::uint32_t kPlatformWin32s = 0;       // VER_PLATFORM_WIN32s
constexpr std::uint32_t kPlatformWin32Windows = 1; // VER_PLATFORM_WIN32_WINDOWS
constexpr std::uint32_t kPlatformWin32NT = 2;      // VER_PLATFORM_WIN32_NT
// A system outside the Windows families (Linux and the like).
constexpr std::uint32_t kPlatformOther = 0x504F5358; // "POSX"

struct OsVersion {
    std::uint32_t platformId;
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t build;
    char servicePack[128]; // always terminated, at most 127 characters
};

// Fills *version and returns true, or returns false and leaves it zero.
bool queryOsVersion(OsVersion* version);

} // namespace platform
