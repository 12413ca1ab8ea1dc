#include "platform/message_box.h"

#include <windows.h>

namespace platform {

void showErrorBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_ICONERROR);
}

} // namespace platform
