#include "sysdesc/windows_version.h"

#include "platform/os_version.h"
#include "platform/text_format.h"

#include <cstring>

namespace sysdesc {

namespace {

constexpr std::size_t kLineRoom = 197;          // 196 characters and the terminator
constexpr std::size_t kServicePackLength = 127; // the version record's text holds no more

const char* kindName(std::uint32_t kind) {
    switch (static_cast<WindowsKind>(kind)) {
    case WindowsKind::Unrecognised:
        return "(Ukjent)";
    case WindowsKind::Windows3x:
        return "Windows 3.x";
    case WindowsKind::Windows95:
        return "Windows 95";
    case WindowsKind::Windows95B:
        return "Windows 95 B";
    case WindowsKind::Windows98:
        return "Windows 98";
    case WindowsKind::Windows98SE:
        return "Windows 98SE";
    case WindowsKind::WindowsME:
        return "Windows ME";
    case WindowsKind::WindowsNT3:
        return "Windows NT 3";
    case WindowsKind::WindowsNT4:
        return "Windows NT 4";
    case WindowsKind::Windows2000:
        return "Windows 2000";
    case WindowsKind::WindowsXP:
        return "Windows XP";
    case WindowsKind::WindowsVista:
        return "Windows Vista";
    default:
        return nullptr;
    }
}

WindowsKind classifyNT(std::uint32_t major, std::uint32_t minor) {
    if (major < 4)
        return WindowsKind::WindowsNT3;
    if (major == 4)
        return WindowsKind::WindowsNT4;
    if (major == 5)
        return minor == 0   ? WindowsKind::Windows2000
               : minor == 1 ? WindowsKind::WindowsXP
                            : WindowsKind::Unrecognised;
    if (major == 6 && minor == 0)
        return WindowsKind::WindowsVista;
    return WindowsKind::Unrecognised;
}

// 9x systems tell their second editions apart by the second character of
// the service-pack text (" B", " C" for 95 OSR2; " A" for 98 SE).
WindowsKind classify9x(std::uint32_t major, std::uint32_t minor, const char* servicePack) {
    if (major != 4)
        return WindowsKind::Unrecognised;
    const char edition = servicePack && servicePack[0] ? servicePack[1] : '\0';
    switch (minor) {
    case 0:
        return edition == 'B' || edition == 'C' ? WindowsKind::Windows95B : WindowsKind::Windows95;
    case 10:
        return edition == 'A' ? WindowsKind::Windows98SE : WindowsKind::Windows98;
    case 90:
        return WindowsKind::WindowsME;
    default:
        return WindowsKind::Unrecognised;
    }
}

} // namespace

WindowsKind classifyWindowsVersion(bool querySucceeded, std::uint32_t platformId,
                                   std::uint32_t major, std::uint32_t minor, std::uint32_t,
                                   const char* servicePack) {
    if (!querySucceeded)
        return WindowsKind::Unrecognised;
    switch (platformId) {
    case platform::kPlatformWin32s:
        return WindowsKind::Windows3x;
    case platform::kPlatformWin32NT:
        return classifyNT(major, minor);
    case platform::kPlatformWin32Windows:
        return classify9x(major, minor, servicePack);
    default:
        return WindowsKind::Unrecognised;
    }
}

WindowsKind getWindowsVersion(std::uint32_t* major, std::uint32_t* minor, std::uint32_t* build,
                              char* servicePack) {
    platform::OsVersion version;
    if (!platform::queryOsVersion(&version))
        return WindowsKind::Unrecognised;
    if (major)
        *major = version.major;
    if (minor)
        *minor = version.minor;
    if (build)
        *build = version.build;
    if (servicePack)
        std::memcpy(servicePack, version.servicePack, std::strlen(version.servicePack) + 1);
    return classifyWindowsVersion(true, version.platformId, version.major, version.minor,
                                  version.build, version.servicePack);
}

int describeWindowsVersion(std::uint32_t kind, std::uint32_t major, std::uint32_t minor,
                           std::uint32_t build, const char* servicePack, char* destination) {
    const char* name = kindName(kind);
    int written = name ? platform::formatText(destination, kLineRoom, "%s", name)
                       : platform::formatText(destination, kLineRoom, "Ukjent (%lu)",
                                              static_cast<unsigned long>(kind));
    written +=
        platform::formatText(destination + written, kLineRoom - written,
                             " Versjon %lu.%lu, Build %lu ", static_cast<unsigned long>(major),
                             static_cast<unsigned long>(minor), static_cast<unsigned long>(build));
    // Copied as text, never used as a format. A text longer than the
    // record can hold is cut so the line keeps its bound.
    std::size_t length = 0;
    while (servicePack && length < kServicePackLength && servicePack[length])
        ++length;
    if (length)
        std::memcpy(destination + written, servicePack, length);
    written += static_cast<int>(length);
    destination[written++] = '\n';
    destination[written] = '\0';
    return written;
}

} // namespace sysdesc
