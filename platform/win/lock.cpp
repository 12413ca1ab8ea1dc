#include "platform/lock.h"

namespace platform {

namespace {
const long untouched = 0, initialising = 1, ready = 2;
} // namespace

// The first thread to get here initialises the section; any other waits
// until it is ready. Sleep(1), not Sleep(0): on Windows 98 Sleep(0) yields
// to threads of the same priority only, so a lower-priority initialiser
// would never finish.
void acquireLock(Lock& lock) {
    long expected = untouched;
    if (__atomic_compare_exchange_n(&lock.state, &expected, initialising, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
        InitializeCriticalSection(&lock.section);
        __atomic_store_n(&lock.state, ready, __ATOMIC_RELEASE);
    } else {
        while (__atomic_load_n(&lock.state, __ATOMIC_ACQUIRE) != ready)
            Sleep(1);
    }
    EnterCriticalSection(&lock.section);
}

void releaseLock(Lock& lock) {
    LeaveCriticalSection(&lock.section);
}

} // namespace platform
