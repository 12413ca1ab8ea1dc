#pragma once
// (POSIX systems only.) The kit's texts are Windows-1252; the POSIX desktop speaks UTF-8.
#include <string>

namespace platform {

std::string utf8FromCp1252(const char* text);

} // namespace platform
