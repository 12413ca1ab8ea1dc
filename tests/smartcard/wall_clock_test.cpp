// The wall-clock reading behind transmit's time stamps: the time agrees
// with the C runtime's, and the zone fields are those of the process's first
// reading, however the zone changes afterwards (it is read once per
// process, not on every timed call).
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

namespace {

void setZone(const char* setting) {
#if defined(_WIN32)
    _putenv(setting);
    _tzset();
#else
    putenv(const_cast<char*>(setting));
    tzset();
#endif
}

TEST(WallClock, ReadsTheTimeAndTheZoneOfTheFirstReading) {
    setZone("TZ=UTC0");
    uint32_t before = static_cast<uint32_t>(time(nullptr));
    platform::WallClockReading first;
    platform::readWallClock(first);
    uint32_t after = static_cast<uint32_t>(time(nullptr));
    EXPECT_LE(before, static_cast<uint32_t>(first.seconds));
    EXPECT_GE(after, static_cast<uint32_t>(first.seconds));
    EXPECT_LT(first.milliseconds, 1000);
    EXPECT_EQ(first.zoneMinutesWest, 0);
    EXPECT_EQ(first.daylight, 0);

    setZone("TZ=EST5");
    platform::WallClockReading later;
    platform::readWallClock(later);
    EXPECT_EQ(later.zoneMinutesWest, 0);
    EXPECT_EQ(later.daylight, 0);
    EXPECT_GE(static_cast<uint32_t>(later.seconds), static_cast<uint32_t>(first.seconds));
}

} // namespace
