#include "platform/thread.h"

#include <process.h>
#include <stdint.h>

namespace platform {

long startDetachedThread(ThreadEntry entry, void* argument) {
    // ThreadEntry has the default (__cdecl) convention that _beginthread
    // expects. The runtime closes the returned handle when the thread ends.
    uintptr_t handle = _beginthread(entry, 0, argument);
    if (handle == static_cast<uintptr_t>(-1))
        return -1;
    return static_cast<long>(handle);
}

} // namespace platform
