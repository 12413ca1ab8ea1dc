#include "platform/clock.h"

#include "zone_once.h"

#include <windows.h>

// The time comes from the system clock (GetSystemTimeAsFileTime); the zone
// and daylight flag from msvcrt.dll's classic _ftime, called once per
// process: _ftime works out the zone and whether daylight saving applies
// on every call, work a timed transmit should not repeat. The C headers map
// _ftime to _ftime64 or _ftime32, names that msvcrt.dll before Windows
// Vista lacks, so the entry point is declared here under its own name.
namespace {
struct ClassicTimeStamp {
    int32_t time;
    uint16_t millitm;
    int16_t timezone;
    int16_t dstflag;
};
} // namespace

extern "C" __declspec(dllimport) void __cdecl _ftime(ClassicTimeStamp* stamp);

namespace platform {

namespace {

void readZone(int16_t& minutesWest, bool& daylight) {
    ClassicTimeStamp stamp;
    _ftime(&stamp);
    minutesWest = stamp.timezone;
    daylight = stamp.dstflag != 0;
}

// Divides value in place by a divisor below 65536 and returns the
// remainder, 16 bits at a time: 32-bit arithmetic only, as the library
// links no runtime helper for 64-bit division.
uint32_t divideInPlace(uint64_t& value, uint32_t divisor) {
    uint64_t quotient = 0;
    uint32_t remainder = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        uint32_t part = (remainder << 16) | static_cast<uint32_t>((value >> shift) & 0xFFFF);
        quotient |= static_cast<uint64_t>(part / divisor) << shift;
        remainder = part % divisor;
    }
    value = quotient;
    return remainder;
}

} // namespace

void readWallClock(WallClockReading& reading) {
    fillZoneOnce(reading, readZone);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // 100 ns units since 1601-01-01 UTC; 1970-01-01 is 11644473600 s later.
    uint64_t units = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    units -= 116444736000000000ULL;
    divideInPlace(units, 10000); // milliseconds
    reading.milliseconds = static_cast<uint16_t>(divideInPlace(units, 1000));
    // Truncated to 32 bits as the runtime's classic reading is.
    reading.seconds = static_cast<int32_t>(static_cast<uint32_t>(units));
}

} // namespace platform
