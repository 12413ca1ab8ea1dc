#include "platform/clock.h"

#include <sys/timeb.h>

namespace platform {

void readWallClock(WallClockReading& reading) {
    struct __timeb32 stamp;
    _ftime32(&stamp);
    reading.seconds = stamp.time;
    reading.milliseconds = stamp.millitm;
    reading.zoneMinutesWest = stamp.timezone;
    reading.daylight = stamp.dstflag;
}

} // namespace platform
