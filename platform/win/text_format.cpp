#include "platform/text_format.h"

#include <stdio.h>

namespace platform {

// _vsnprintf returns -1 when the text does not fit and leaves the buffer
// unterminated when it fills it exactly; both are mended here. (The C99
// snprintf of msvcrt.dll's later releases, and MinGW's own printf, need
// functions that Windows 98 and NT 4.0 lack.)
int formatTextV(char* destination, size_t room, const char* format, va_list arguments) {
    int written = _vsnprintf(destination, room, format, arguments);
    if (written < 0 || static_cast<size_t>(written) >= room) {
        destination[room - 1] = '\0';
        return static_cast<int>(room);
    }
    return written;
}

} // namespace platform
