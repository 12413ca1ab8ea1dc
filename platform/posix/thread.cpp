#include "platform/thread.h"

#include <limits.h>
#include <pthread.h>
#include <stdlib.h>

namespace platform {

namespace {
struct Start {
    ThreadEntry entry;
    void* argument;
};

void* trampoline(void* start) {
    Start s = *static_cast<Start*>(start);
    free(start);
    s.entry(s.argument);
    return nullptr;
}

long lastSerial = 0; // only through the atomic built-ins below

// 1, 2, ... up to INT_MAX, then 1 again: positive, and fits the int that
// the card waits return.
long nextSerial() {
    long previous = __atomic_load_n(&lastSerial, __ATOMIC_RELAXED);
    long next;
    do {
        next = previous >= INT_MAX ? 1 : previous + 1;
    } while (!__atomic_compare_exchange_n(&lastSerial, &previous, next, true, __ATOMIC_RELAXED,
                                          __ATOMIC_RELAXED));
    return next;
}
} // namespace

long startDetachedThread(ThreadEntry entry, void* argument) {
    Start* start = static_cast<Start*>(malloc(sizeof(Start)));
    if (!start)
        return -1;
    start->entry = entry;
    start->argument = argument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        free(start);
        return -1;
    }
    // Created detached, so there is no moment at which a started thread
    // could end unjoined and undetached.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, trampoline, start);
    pthread_attr_destroy(&attributes);
    if (failed) {
        free(start);
        return -1;
    }
    return nextSerial();
}

} // namespace platform
