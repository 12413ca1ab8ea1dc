#include "platform/lock.h"

#include "platform/atomic.h"

namespace platform {

namespace {
const unsigned long untouched = 0, initialising = 1, ready = 2;
} // namespace

// The first thread to get here initialises the section; any other waits
// until it is ready. Sleep(1), not Sleep(0): on Windows 98 Sleep(0) yields
// to threads of the same priority only, so a lower-priority initialiser
// would never finish.
void acquireLock(Lock& lock) {
    unsigned long expected = untouched;
    if (atomicCompareExchange(&lock.state, &expected, initialising)) {
        InitializeCriticalSection(&lock.section);
        expected = initialising;
        atomicCompareExchange(&lock.state, &expected, ready);
    } else {
        while (atomicLoad(&lock.state) != ready)
            Sleep(1);
    }
    EnterCriticalSection(&lock.section);
}

void releaseLock(Lock& lock) {
    LeaveCriticalSection(&lock.section);
}

} // namespace platform
