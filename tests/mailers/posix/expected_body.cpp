#include "expected_body.h"

#include <sys/utsname.h>

#include <cstdio>

// Linux: no Windows family, so "(Ukjent)", the kernel's release as version
// and build, "Linux <release>" as the service-pack text; no registry, so
// the browser line carries the not-found texts.
std::string machineDescriptionUtf8() {
    utsname names;
    if (uname(&names) != 0)
        return "(uname failed)";
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    return "Operativsystem : (Ukjent) Versjon " + std::to_string(major) + "." +
           std::to_string(minor) + ", Build " + std::to_string(build) + " " + names.sysname + " " +
           names.release +
           "\n"
           "Internet Explorer Versjon Finner ikke Internet Explorer (Finner ikke Internet "
           "Explorer App Path)\n";
}
