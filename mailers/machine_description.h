#pragma once
#include "report_text.h"

// Appends the two lines that describe the machine, as both mailers write
// them: "Operativsystem : " with the Windows line, then the browser's
// version and language.
void appendMachineDescription(ReportText& report);
