#include "platform/clock.h"

#include <ctime>
#include <time.h>

namespace platform {

void readWallClock(WallClockReading& reading) {
    // The zone fields first: they need a local-time conversion, which must
    // not fall between the clock read and the caller's timed operation.
    std::time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) {
        // Minutes west of UTC for standard time, as the Windows runtime
        // reports it; the daylight flag says whether summer time applies.
        bool summer = local.tm_isdst > 0;
        long eastSeconds = local.tm_gmtoff - (summer ? 3600 : 0);
        reading.zoneMinutesWest = static_cast<int16_t>(-eastSeconds / 60);
        reading.daylight = static_cast<int16_t>(summer ? 1 : 0);
    } else {
        reading.zoneMinutesWest = 0;
        reading.daylight = 0;
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Truncated to 32 bits as the Windows runtime's reading is.
    reading.seconds = static_cast<int32_t>(static_cast<uint32_t>(ts.tv_sec));
    reading.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

} // namespace platform
