#pragma once
#include <string>

// The two lines that describe this machine, as the mailer linked into this
// test writes them.
std::string machineDescription();
