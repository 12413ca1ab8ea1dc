#include "platform/clock.h"

// msvcrt.dll's classic _ftime, which every msvcrt.dll has: seconds (32-bit
// time), milliseconds, zone and daylight flag. The C headers map _ftime to
// _ftime64 or _ftime32, names that msvcrt.dll before Windows Vista lacks, so
// the entry point is declared here under its own name.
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

void readWallClock(WallClockReading& reading) {
    ClassicTimeStamp stamp;
    _ftime(&stamp);
    reading.seconds = stamp.time;
    reading.milliseconds = stamp.millitm;
    reading.zoneMinutesWest = stamp.timezone;
    reading.daylight = stamp.dstflag;
}

} // namespace platform
