#include "fake_platform.h"

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/thread.h"

#include <chrono>
#include <list>
#include "test_sync.h"

namespace {
kit_sync::mutex lock;
kit_sync::condition_variable changed;
std::vector<std::pair<std::int32_t, std::uint16_t>> clockReadings{{0, 0}};
size_t nextReading = 0;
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
std::vector<fake::Delivery> delivered;
std::vector<fake::Box> shown;
} // namespace

namespace fake {

void setClockReadings(std::vector<std::pair<std::int32_t, std::uint16_t>> readings) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    clockReadings = std::move(readings);
    nextReading = 0;
}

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

std::vector<Delivery> deliveries() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    return delivered;
}

std::vector<Box> boxes() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    return shown;
}

void resetPlatform() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    clockReadings = {{0, 0}};
    nextReading = 0;
    failThread = false;
    started = ended = 0;
    joinEnded();
    delivered.clear();
    shown.clear();
}

} // namespace fake

namespace platform {

void readWallClock(WallClockReading& reading) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    const auto& r = clockReadings[nextReading < clockReadings.size() ? nextReading++
                                                                     : clockReadings.size() - 1];
    reading = {r.first, r.second, -60, 0};
}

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

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    delivered.push_back({window, message, wParam, lParam});
}

int registerWindowReceiver(unsigned long, WindowReceiver, void*) {
    return -1;
}
void unregisterWindowReceiver(unsigned long) {}

void showErrorBox(const char* text, const char* caption) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    shown.push_back({text, caption});
}

} // namespace platform
