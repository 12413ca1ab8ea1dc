#include "platform/notify.h"

#include <windows.h>

namespace platform {

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam) {
    SendMessageA(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window)), message, wParam, lParam);
}

// Windows delivers to real windows; there is nothing to register.
int registerWindowReceiver(unsigned long, WindowReceiver, void*) {
    return -1;
}
void unregisterWindowReceiver(unsigned long) {}

} // namespace platform
