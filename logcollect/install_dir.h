#pragma once

namespace logcollect {

// The host's installation directory from its App Paths key. Returns the
// length (0 for none); with out given, copies the text and its terminator
// (the empty text for none). Call once with null for the length n, then
// with a buffer of n + 1 bytes.
int getInstallDir(char* out);

} // namespace logcollect
