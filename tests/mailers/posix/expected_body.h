#pragma once
#include <string>

// The mailers' texts as they reach the composer or standard error, built
// from the mailers' own table (mailers/report_text.h).

// The notice when no mail client can be had, as the message box writes
// it to standard error: "[caption] text".
std::string noMailClientNotice();
// Orvendel's first and last lines: the folder as given, the count of logs.
std::string installDirLine(const std::string& directory);
std::string unknownInstallDirLine();
std::string logCountLine(int count);

// The two lines that describe this machine, as the mailers write them,
// converted to UTF-8 as they reach the composer: written out here, labels
// and layout, with only the kernel's release taken from uname.
std::string machineDescriptionUtf8();
