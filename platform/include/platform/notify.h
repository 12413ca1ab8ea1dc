#pragma once
// Synchronous delivery of a window message to the host application: the
// caller goes on only once the host has handled it.
//
// Windows: SendMessageA to the window handle. Elsewhere there are no
// windows; the host registers a receiver for a window number of its
// choosing, and a message to a number nobody registered is dropped, as
// SendMessageA to a window that does not exist is.

namespace platform {

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam);

using WindowReceiver = void (*)(unsigned long window, unsigned long message, unsigned long wParam,
                                long lParam, void* user);

// Systems without windows only (Windows has no use for them). Registering
// returns 0, or -1 for window 0 or a null receiver; registering a window
// again replaces its receiver. Deliveries to one window are made one at a
// time. Unregistering waits until a delivery to that window that is under
// way has returned (unless it is called from inside that delivery), and
// none starts afterwards.
int registerWindowReceiver(unsigned long window, WindowReceiver receiver, void* user);
void unregisterWindowReceiver(unsigned long window);

} // namespace platform
