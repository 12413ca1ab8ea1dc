#include "fake_thread.h"

#include "platform/thread.h"

#include "test_sync.h"

#include <chrono>
#include <list>

namespace {
kit_sync::mutex lock;
kit_sync::condition_variable changed;
bool failThread = false;
int started = 0, ended = 0;
// The library's threads are detached; the fake keeps them joinable and joins
// each once it has ended. MinGW's winpthreads under Wine at times never runs
// a new thread started just after a detached one has ended.
struct FakeThread {
    kit_sync::thread thread;
    bool done = false;
};
std::list<FakeThread>& threads() {
    static auto* all = new std::list<FakeThread>; // never destroyed: a hung thread stays joinable
    return *all;
}
// With the lock held: joins the threads that have ended.
void joinEnded() {
    for (auto t = threads().begin(); t != threads().end();) {
        if (t->done) {
            t->thread.join(); // it has only the unlock and return left
            t = threads().erase(t);
        } else {
            ++t;
        }
    }
}
} // namespace

namespace fake {

void failNextThreadStart() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    failThread = true;
}

int threadsStarted() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    return started;
}

bool waitForThreadsEnded(int n) {
    std::unique_lock<kit_sync::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(15), [&] { return ended >= n; });
}

void resetThreads() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    failThread = false;
    started = ended = 0;
    joinEnded();
}

} // namespace fake

namespace platform {

long startDetachedThread(ThreadEntry entry, void* argument) {
    {
        std::lock_guard<kit_sync::mutex> guard(lock);
        if (failThread) {
            failThread = false;
            return -1;
        }
        ++started;
        joinEnded();
        threads().emplace_back();
        FakeThread* self = &threads().back();
        self->thread = kit_sync::thread([entry, argument, self] {
            entry(argument);
            std::lock_guard<kit_sync::mutex> guard(lock);
            ++ended;
            self->done = true;
            changed.notify_all();
        });
    }
    return 4242;
}

} // namespace platform
