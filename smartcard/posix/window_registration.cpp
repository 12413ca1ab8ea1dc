// The host's window receivers, on systems without windows (see CSCAdm.h).
#include "Kvarsel/CSCAdm.h"
#include "platform/notify.h"

extern "C" KVARSEL_API int kvarselRegisterWindow(unsigned long window, KvarselReceiver receiver,
                                                 void* user) {
    return platform::registerWindowReceiver(window, receiver, user);
}

extern "C" KVARSEL_API void kvarselUnregisterWindow(unsigned long window) {
    platform::unregisterWindowReceiver(window);
}
