#pragma once
// Bounded printf-style formatting into a caller's buffer: the C runtime's
// own conversions (Windows: msvcrt.dll's _vsnprintf, which every release
// has; elsewhere vsnprintf). The text always ends in a zero byte within
// room. Returns the length written, or room or more when the text was cut
// (then room - 1 characters are kept), or elsewhere a negative value on a
// format error (the buffer then holds the empty text; msvcrt.dll reports
// such an error as a cut). room must be at least 1.
#include <stdarg.h>
#include <stddef.h>

namespace platform {

int formatTextV(char* destination, size_t room, const char* format, va_list arguments);

#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
inline int
formatText(char* destination, size_t room, const char* format, ...);

// One definition for every platform, over its formatTextV.
inline int formatText(char* destination, size_t room, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = formatTextV(destination, room, format, arguments);
    va_end(arguments);
    return written;
}

} // namespace platform
