#pragma once
#include <string>

// The two lines that describe this machine, as the mailer linked into this
// test writes them: the labels and the layout written out here; the values
// (the system's name as classified, its version numbers and service-pack
// text, the browser's version and language) taken from the system and from
// the lookups that the sysdesc tests cover.
std::string machineDescription();
