#pragma once
#include <cstdint>

namespace sysdesc {

// The Norwegian name of a language id (Windows-1252). An id outside the
// table gets its number in one shared buffer, overwritten by the next such
// lookup: copy the text before the next call.
const char* getLanguageName(std::uint16_t id);

} // namespace sysdesc
