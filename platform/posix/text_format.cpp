#include "platform/text_format.h"

#include <stdio.h>

namespace platform {

int formatTextV(char* destination, size_t room, const char* format, va_list arguments) {
    int written = vsnprintf(destination, room, format, arguments);
    if (written < 0)
        destination[0] = '\0';
    return written;
}

} // namespace platform
