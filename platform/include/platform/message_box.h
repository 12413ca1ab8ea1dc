#pragma once
// A modal notice owned by no window, with the error icon and a single
// acknowledgement; returns once the user has closed it. Texts are
// Windows-1252.
namespace platform {

void showErrorBox(const char* text, const char* caption);

} // namespace platform
