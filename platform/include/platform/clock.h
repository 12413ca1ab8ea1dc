#pragma once
// The C runtime's wall-clock reading with milliseconds, in the four fields
// of the Windows runtime's time-stamp record.
#include <stdint.h>

namespace platform {

struct WallClockReading {
    int32_t seconds;       // since 1970-01-01 00:00 UTC (wraps in 2038)
    uint16_t milliseconds; // 0 to 999
    int16_t zoneMinutesWest;
    int16_t daylight;
};

// Reads the clock as the last step, so that a caller timing the next
// operation measures nothing of this function's own work but the read. The
// zone fields come from the process's first reading: the time zone is
// read once per process, not on every call.
void readWallClock(WallClockReading& reading);

} // namespace platform
