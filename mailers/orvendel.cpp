#include "mailers/orvendel.h"

#include "logcollect/collect_logs.h"
#include "logcollect/install_dir.h"
#include "mailers/machine_description.h"
#include "mailers/mail_handoff.h"
#include "mailers/report_text.h"

#include <new>

namespace mailers {

namespace {

// Lines 2 to 4 and the fixed part of line 1 take at most 393 bytes with the
// terminator, so a directory text of up to 607 characters always fits. A
// longer one (a registry value has no bound of its own) is cut to that, so
// the report keeps all four lines.
constexpr int kDirectoryRoom = ReportText::kCapacity - 393;

void appendInstallDirLine(ReportText& report) {
    int length = logcollect::getInstallDir(nullptr);
    char* directory = length >= 1 ? new (std::nothrow) char[length + 1]() : nullptr;
    if (!directory) {
        report.append(kInstallDirLine, kDirectoryRoom, kUnknownInstallDir);
        return;
    }
    logcollect::getInstallDir(directory);
    report.append(kInstallDirLine, kDirectoryRoom, directory);
    delete[] directory;
}

} // namespace

int runOrvendel() {
    ReportText report;
    appendInstallDirLine(report);
    appendMachineDescription(report);

    MailClientBinding binding = {};
    if (bindMailClient(&binding) != 0)
        return -1;

    MapiFileDesc* logs = nullptr;
    int count = logcollect::collectLogs(&logs);
    report.append(kLogCountLine, count);
    int status = handOffMessage(&binding, kInstallLogSubject, report.text(), logs, count);
    logcollect::freeLogs(logs, count);
    return status;
}

} // namespace mailers
