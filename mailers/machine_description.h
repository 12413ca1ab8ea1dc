#pragma once
#include "mailers/report_text.h"

namespace mailers {

// Appends the two lines that describe the machine, as both mailers write
// them: kSystemLabel with the Windows line, then the browser's
// version and language.
void appendMachineDescription(ReportText& report);

} // namespace mailers
