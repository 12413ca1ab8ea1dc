#pragma once
// The time zone of the wall clock, read once per process, for both clocks
// (win/clock.cpp, posix/clock.cpp).
#include "platform/clock.h"

namespace platform {

// Reads the zone: minutes west of UTC for standard time, and whether
// daylight saving applies.
typedef void (*ZoneReader)(int16_t& minutesWest, bool& daylight);

// Fills the reading's zone fields from the process's first zone reading,
// calling read only while there is none. Concurrent first readings agree:
// the first one stored is kept.
void fillZoneOnce(WallClockReading& reading, ZoneReader read);

} // namespace platform
