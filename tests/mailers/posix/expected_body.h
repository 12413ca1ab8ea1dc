#pragma once
#include <string>

// The two lines that describe this machine, as the mailers write them,
// converted to UTF-8 as they reach the composer: written out here, labels
// and layout, with only the kernel's release taken from uname.
std::string machineDescriptionUtf8();
