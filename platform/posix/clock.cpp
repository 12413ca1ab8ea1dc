#include "platform/clock.h"

#include "platform/atomic.h"

#include <ctime>
#include <time.h>

namespace platform {

namespace {

// The zone as the process first read it: minutes west in the low 16 bits,
// the daylight flag in bit 16, bit 31 set once read. One word, stored once
// by compare-and-exchange, so that concurrent first readings agree.
volatile unsigned long zoneWord = 0;
const unsigned long zoneRead = 0x80000000UL;

unsigned long readZone() {
    std::time_t now = std::time(nullptr);
    struct tm local;
    int16_t west = 0;
    bool summer = false;
    if (localtime_r(&now, &local)) {
        // Minutes west of UTC for standard time, as the Windows runtime
        // reports it; the daylight flag says whether summer time applies.
        summer = local.tm_isdst > 0;
        long eastSeconds = local.tm_gmtoff - (summer ? 3600 : 0);
        west = static_cast<int16_t>(-eastSeconds / 60);
    }
    return zoneRead | (summer ? 0x10000UL : 0) | static_cast<uint16_t>(west);
}

} // namespace

void readWallClock(WallClockReading& reading) {
    // The zone fields first, and only once per process: a local-time
    // conversion neither falls between the clock read and the caller's
    // timed operation nor is repeated on every reading.
    unsigned long zone = atomicLoad(&zoneWord);
    if (!(zone & zoneRead)) {
        unsigned long expected = 0;
        zone = readZone();
        if (!atomicCompareExchange(&zoneWord, &expected, zone))
            zone = expected;
    }
    reading.zoneMinutesWest = static_cast<int16_t>(static_cast<uint16_t>(zone & 0xFFFF));
    reading.daylight = static_cast<int16_t>((zone >> 16) & 1);
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Truncated to 32 bits as the Windows runtime's reading is.
    reading.seconds = static_cast<int32_t>(static_cast<uint32_t>(ts.tv_sec));
    reading.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

} // namespace platform
