#pragma once
// Paths as single-byte text in the system's code page.
namespace platform {

// The separator between a directory and an entry name.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The last separator in text, or null when it has none. Aware of
// double-byte code pages: the second byte of a double-byte character is
// never taken for a separator.
const char* lastPathSeparator(const char* text);

// Whether c begins a double-byte character in the system's code page (its
// next byte, the trail byte, belongs to the same character). Never on
// platforms whose paths are single-byte text or UTF-8, where no byte of a
// multi-byte sequence is an ASCII letter.
bool isLeadByte(char c);
// The double-byte character lead, trail after the code page's upper-case
// mapping (a full-width a becomes a full-width A), as lead << 8 | trail.
// Where there are no double-byte characters, the two bytes unchanged.
unsigned upperDoubleByte(char lead, char trail);

} // namespace platform
