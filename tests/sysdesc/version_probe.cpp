// Prints what the Windows line is made of on this system, for a test that
// runs it after changing the system's reported version: a process reads
// that version when it starts.
#include "sysdesc/windows_version.h"

#include <cstdio>

int main() {
    std::uint32_t major = 0, minor = 0, build = 0;
    char servicePack[200] = "";
    const sysdesc::WindowsKind kind =
        sysdesc::getWindowsVersion(&major, &minor, &build, servicePack);
    char line[197];
    sysdesc::describeWindowsVersion(static_cast<std::uint32_t>(kind), major, minor, build,
                                    servicePack, line);
    std::printf("%lu\n%s", static_cast<unsigned long>(kind), line);
    return 0;
}
