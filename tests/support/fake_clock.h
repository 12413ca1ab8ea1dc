#pragma once
// A fake of platform/clock.h: the wall clock gives scripted readings.
#include <cstdint>
#include <utility>
#include <vector>

namespace fake {

// The readings that the clock gives next, in order; after the last one it
// repeats it.
void setClockReadings(std::vector<std::pair<std::int32_t, std::uint16_t>> readings);
// Back to one reading of 0.
void resetClock();

} // namespace fake
