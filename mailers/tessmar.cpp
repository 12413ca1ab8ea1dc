#include "mailers/tessmar.h"

#include "mailers/machine_description.h"
#include "mailers/mail_handoff.h"
#include "mailers/report_text.h"

namespace mailers {

int mailLogFile(const char* path) {
    // A null path would reach the mail client as a null attachment name,
    // which a client may dereference: refuse it before anything is shown.
    // An empty path is passed on like any path that names no file.
    if (!path)
        return -1;
    ReportText report;
    appendMachineDescription(report);

    MailClientBinding binding = {};
    if (bindMailClient(&binding) != 0)
        return -1;

    MapiFileDesc attachment = {};
    attachment.nPosition = 0xFFFFFFFF;
    attachment.lpszPathName = const_cast<char*>(path);
    return handOffMessage(&binding, kLogFileSubject, report.text(), &attachment, 1);
}

} // namespace mailers
