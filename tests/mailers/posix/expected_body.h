#pragma once
#include <string>

// The two lines that describe this machine, as the mailers write them,
// converted to UTF-8 as they reach the composer.
std::string machineDescriptionUtf8();
