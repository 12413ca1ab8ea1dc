#pragma once
// A lock for static storage that needs no constructor at load time and no
// destructor at exit: define it as `platform::Lock name = KIT_LOCK_INITIALIZER;`
// (constant initialisation) and never destroy it. Not recursive.
#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace platform {

#if defined(_WIN32)
// A critical section, initialised by the first acquire (state 0 untouched,
// 1 being initialised, 2 ready): Windows 98 and NT 4.0 have no static
// initialiser for one and no one-time initialisation call.
struct Lock {
    volatile unsigned long state;
    CRITICAL_SECTION section;
};
#define KIT_LOCK_INITIALIZER                                                                       \
    {                                                                                              \
        0, {}                                                                                      \
    }
#else
struct Lock {
    pthread_mutex_t mutex;
};
#define KIT_LOCK_INITIALIZER                                                                       \
    { PTHREAD_MUTEX_INITIALIZER }
#endif

// Each acquire is followed by one release on the same thread. (No scoped
// holder: its clean-up would pull the exception unwinder into code that
// needs none.)
void acquireLock(Lock& lock);
void releaseLock(Lock& lock);

} // namespace platform
