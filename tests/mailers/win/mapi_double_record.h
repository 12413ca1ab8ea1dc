#pragma once
#include <string>

// Appends text to the file named by KIT_MAPI_RECORD (nothing when unset).
void appendRecord(const std::string& text);
