#include "fake_clock.h"

#include "platform/clock.h"

#include "test_sync.h"

namespace {
kit_sync::mutex lock;
std::vector<std::pair<std::int32_t, std::uint16_t>> clockReadings{{0, 0}};
size_t nextReading = 0;
} // namespace

namespace fake {

void setClockReadings(std::vector<std::pair<std::int32_t, std::uint16_t>> readings) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    clockReadings = std::move(readings);
    nextReading = 0;
}

void resetClock() {
    setClockReadings({{0, 0}});
}

} // namespace fake

namespace platform {

void readWallClock(WallClockReading& reading) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    const auto& r = clockReadings[nextReading < clockReadings.size() ? nextReading++
                                                                     : clockReadings.size() - 1];
    reading = {r.first, r.second, -60, 0};
}

} // namespace platform
