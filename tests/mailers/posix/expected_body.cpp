#include "expected_body.h"

#include "cp1252.h"
#include "machine_description.h"

std::string machineDescriptionUtf8() {
    ReportText report;
    appendMachineDescription(report);
    return platform::utf8FromCp1252(report.text());
}
