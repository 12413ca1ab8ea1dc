#include "platform/clock.h"

#include "zone_once.h"

#include <ctime>
#include <time.h>

namespace platform {

namespace {

void readZone(int16_t& minutesWest, bool& daylight) {
    std::time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) {
        // Minutes west of UTC for standard time, as the Windows runtime
        // reports it; the daylight flag says whether summer time applies.
        daylight = local.tm_isdst > 0;
        long eastSeconds = local.tm_gmtoff - (daylight ? 3600 : 0);
        minutesWest = static_cast<int16_t>(-eastSeconds / 60);
    }
}

} // namespace

void readWallClock(WallClockReading& reading) {
    // The zone fields first, and only once per process: a local-time
    // conversion neither falls between the clock read and the caller's
    // timed operation nor is repeated on every reading.
    fillZoneOnce(reading, readZone);
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Truncated to 32 bits as the Windows runtime's reading is.
    reading.seconds = static_cast<int32_t>(static_cast<uint32_t>(ts.tv_sec));
    reading.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

} // namespace platform
