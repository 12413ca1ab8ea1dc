#include "platform/notify.h"

#include <pthread.h>
#include <stdlib.h>

namespace platform {

namespace {
// A registered receiver. It stays allocated while the registry lists it or
// a delivery or an unregistration still holds it.
struct Receiver {
    unsigned long window;
    WindowReceiver function;
    void* user;
    Receiver* next; // in the registry, while listed
    int holds;      // the listing, and each thread that uses it
    bool removed;
    bool busy;
    pthread_t deliveringThread; // while busy
};

// Constant-initialised and never destroyed: notification threads may still
// deliver while the process runs its exit handlers.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
Receiver* listed = nullptr;

// The rest, with the lock held.
Receiver* find(unsigned long window) {
    for (Receiver* r = listed; r; r = r->next) {
        if (r->window == window)
            return r;
    }
    return nullptr;
}

void drop(Receiver* receiver) {
    if (--receiver->holds == 0)
        free(receiver);
}

// Takes the receiver out of the list and marks it removed; the caller gets
// the listing's hold.
void unlist(Receiver* receiver) {
    for (Receiver** link = &listed; *link; link = &(*link)->next) {
        if (*link == receiver) {
            *link = receiver->next;
            break;
        }
    }
    receiver->removed = true;
    pthread_cond_broadcast(&changed);
}
} // namespace

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam) {
    pthread_mutex_lock(&lock);
    Receiver* receiver = find(window);
    if (!receiver) {
        pthread_mutex_unlock(&lock);
        return;
    }
    ++receiver->holds;
    // One delivery at a time per window, as a window's own thread handles
    // sent messages one after another.
    while (receiver->busy && !receiver->removed)
        pthread_cond_wait(&changed, &lock);
    if (!receiver->removed) {
        receiver->busy = true;
        receiver->deliveringThread = pthread_self();
        pthread_mutex_unlock(&lock);
        receiver->function(window, message, wParam, lParam, receiver->user);
        pthread_mutex_lock(&lock);
        receiver->busy = false;
        pthread_cond_broadcast(&changed);
    }
    drop(receiver);
    pthread_mutex_unlock(&lock);
}

int registerWindowReceiver(unsigned long window, WindowReceiver function, void* user) {
    if (window == 0 || !function)
        return -1;
    unregisterWindowReceiver(window);
    Receiver* receiver = static_cast<Receiver*>(calloc(1, sizeof(Receiver)));
    if (!receiver) // out of memory: the window stays unregistered
        return -1;
    receiver->window = window;
    receiver->function = function;
    receiver->user = user;
    receiver->holds = 1;
    pthread_mutex_lock(&lock);
    // Registered again meanwhile by another thread: this one replaces it.
    if (Receiver* earlier = find(window)) {
        unlist(earlier);
        drop(earlier);
    }
    receiver->next = listed;
    listed = receiver;
    pthread_mutex_unlock(&lock);
    return 0;
}

void unregisterWindowReceiver(unsigned long window) {
    pthread_mutex_lock(&lock);
    Receiver* receiver = find(window);
    if (receiver) {
        unlist(receiver); // its hold is now this thread's
        // Wait for the delivery under way, unless it is this thread's own
        // (a receiver that unregisters its window).
        while (receiver->busy && !pthread_equal(receiver->deliveringThread, pthread_self()))
            pthread_cond_wait(&changed, &lock);
        drop(receiver);
    }
    pthread_mutex_unlock(&lock);
}

} // namespace platform
