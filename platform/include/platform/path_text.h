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

} // namespace platform
