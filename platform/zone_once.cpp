#include "zone_once.h"

#include "platform/atomic.h"

namespace platform {

namespace {

// Minutes west in the low 16 bits, the daylight flag in bit 16, bit 31 set
// once read: one word, stored once by compare-and-exchange.
volatile unsigned long zoneWord = 0;
const unsigned long zoneRead = 0x80000000UL;

} // namespace

void fillZoneOnce(WallClockReading& reading, ZoneReader read) {
    unsigned long zone = atomicLoad(&zoneWord);
    if (!(zone & zoneRead)) {
        int16_t west = 0;
        bool daylight = false;
        read(west, daylight);
        unsigned long expected = 0;
        zone = zoneRead | (daylight ? 0x10000UL : 0) | static_cast<uint16_t>(west);
        if (!atomicCompareExchange(&zoneWord, &expected, zone))
            zone = expected;
    }
    reading.zoneMinutesWest = static_cast<int16_t>(static_cast<uint16_t>(zone & 0xFFFF));
    reading.daylight = static_cast<int16_t>((zone >> 16) & 1);
}

} // namespace platform
