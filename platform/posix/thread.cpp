#include "platform/thread.h"

#include <atomic>
#include <climits>
#include <new>
#include <pthread.h>

namespace platform {

namespace {
struct Start {
    ThreadEntry entry;
    void* argument;
};

void* trampoline(void* start) {
    Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.entry(s.argument);
    return nullptr;
}

std::atomic<long> lastSerial{0};

// 1, 2, ... up to INT_MAX, then 1 again: positive, and fits the int that
// the card waits return.
long nextSerial() {
    long previous = lastSerial.load();
    long next;
    do {
        next = previous >= INT_MAX ? 1 : previous + 1;
    } while (!lastSerial.compare_exchange_weak(previous, next));
    return next;
}
} // namespace

long startDetachedThread(ThreadEntry entry, void* argument) {
    Start* start = new (std::nothrow) Start{entry, argument};
    if (!start)
        return -1;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete start;
        return -1;
    }
    // Created detached, so there is no moment at which a started thread
    // could end unjoined and undetached.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, trampoline, start);
    pthread_attr_destroy(&attributes);
    if (failed) {
        delete start;
        return -1;
    }
    return nextSerial();
}

} // namespace platform
