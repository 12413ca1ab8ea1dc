#include "expected_body.h"

#include "mailers/report_text.h"

#include <sys/utsname.h>

#include <cstdio>

std::string noMailClientNotice() {
    return std::string("[") + mailers::kNoMailClientCaption + "] " + mailers::kNoMailClientText +
           "\n";
}

std::string installDirLine(const std::string& directory) {
    std::string line(directory.size() + 100, '\0');
    line.resize(
        static_cast<size_t>(std::snprintf(&line[0], line.size(), mailers::kInstallDirLine,
                                          static_cast<int>(directory.size()), directory.c_str())));
    return line;
}

std::string unknownInstallDirLine() {
    return installDirLine(mailers::kUnknownInstallDir);
}

std::string logCountLine(int count) {
    char line[100];
    std::snprintf(line, sizeof line, mailers::kLogCountLine, count);
    return line;
}

// Linux: no Windows family, so "(Ukjent)", the kernel's release as version
// and build, "Linux <release>" as the service-pack text; no registry, so
// the browser line carries the not-found texts.
std::string machineDescriptionUtf8() {
    utsname names;
    if (uname(&names) != 0)
        return "(uname failed)";
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    char browser[200];
    std::snprintf(browser, sizeof browser, mailers::kBrowserLine, "Finner ikke Internet Explorer",
                  "Finner ikke Internet Explorer App Path");
    return mailers::kSystemLabel + std::string("(Ukjent) Versjon ") + std::to_string(major) + "." +
           std::to_string(minor) + ", Build " + std::to_string(build) + " " + names.sysname + " " +
           names.release + "\n" + browser;
}
