#include "fake_platform.h"

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::mutex lock;
std::condition_variable changed;
std::vector<std::pair<std::int32_t, std::uint16_t>> clockReadings{{0, 0}};
size_t nextReading = 0;
bool failThread = false;
int started = 0, ended = 0;
std::vector<fake::Delivery> delivered;
std::vector<fake::Box> shown;
} // namespace

namespace fake {

void setClockReadings(std::vector<std::pair<std::int32_t, std::uint16_t>> readings) {
    std::lock_guard<std::mutex> guard(lock);
    clockReadings = std::move(readings);
    nextReading = 0;
}

void failNextThreadStart() {
    std::lock_guard<std::mutex> guard(lock);
    failThread = true;
}

int threadsStarted() {
    std::lock_guard<std::mutex> guard(lock);
    return started;
}

bool waitForThreadsEnded(int n) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(15), [&] { return ended >= n; });
}

std::vector<Delivery> deliveries() {
    std::lock_guard<std::mutex> guard(lock);
    return delivered;
}

std::vector<Box> boxes() {
    std::lock_guard<std::mutex> guard(lock);
    return shown;
}

void resetPlatform() {
    std::lock_guard<std::mutex> guard(lock);
    clockReadings = {{0, 0}};
    nextReading = 0;
    failThread = false;
    started = ended = 0;
    delivered.clear();
    shown.clear();
}

} // namespace fake

namespace platform {

void readWallClock(WallClockReading& reading) {
    std::lock_guard<std::mutex> guard(lock);
    const auto& r = clockReadings[nextReading < clockReadings.size() ? nextReading++
                                                                     : clockReadings.size() - 1];
    reading = {r.first, r.second, -60, 0};
}

long startDetachedThread(ThreadEntry entry, void* argument) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (failThread) {
            failThread = false;
            return -1;
        }
        ++started;
    }
    std::thread([entry, argument] {
        entry(argument);
        std::lock_guard<std::mutex> guard(lock);
        ++ended;
        changed.notify_all();
    }).detach();
    return 4242;
}

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam) {
    std::lock_guard<std::mutex> guard(lock);
    delivered.push_back({window, message, wParam, lParam});
}

int registerWindowReceiver(unsigned long, WindowReceiver, void*) {
    return -1;
}
void unregisterWindowReceiver(unsigned long) {}

void showErrorBox(const char* text, const char* caption) {
    std::lock_guard<std::mutex> guard(lock);
    shown.push_back({text, caption});
}

} // namespace platform
