// Sending one command to the card and timing the platform call.
#include "Kvarsel/CSCAdm.h"
#include "smartcard/dword_copy.h"
#include "smartcard/pcsc_binding.h"
#include "platform/clock.h"

#include <stdint.h>

namespace {

void takeTimeStamp(KvarselTimeStamp& stamp) {
    platform::WallClockReading reading;
    platform::readWallClock(reading);
    stamp.time = reading.seconds;
    stamp.millitm = reading.milliseconds;
    stamp.timezone = reading.zoneMinutesWest;
    stamp.dstflag = reading.daylight;
}

// Two's-complement reading of a 32-bit pattern, without relying on how the
// compiler converts an out-of-range unsigned value.
int32_t signed32(uint32_t bits) {
    return bits <= 0x7FFFFFFFu ? static_cast<int32_t>(bits) : -static_cast<int32_t>(~bits) - 1;
}

} // namespace

unsigned long CSCAdm::transmit(unsigned long protocol, unsigned char* send,
                               unsigned long* sendLength, unsigned char* receive,
                               unsigned long* receiveLength) {
    if (!kvarsel::entryPointBound(platform::pcsc::transmitSlot))
        return kvarsel::noService;
    // The count goes to the platform by value; without one, or below the
    // four header bytes that every command has, there is no command to send
    // (the virtual reader stack never answers an empty one). A receive
    // length of (unsigned long)-1 is no buffer's size.
    if (!sendLength || *sendLength < 4 ||
        (receiveLength && *receiveLength == static_cast<unsigned long>(-1)))
        return SCARD_E_INVALID_PARAMETER;
    SCARD_IO_REQUEST sendRecord;
    sendRecord.dwProtocol = protocol;
    sendRecord.cbPciLength = sizeof sendRecord; // two words: 8 bytes on Win32
    DWORD count = *sendLength;
    kvarsel::DwordCopy received(receiveLength);
    KvarselTimeStamp start;
    takeTimeStamp(start);
    unsigned long status;
    if (!kvarsel::callIfBound<platform::pcsc::transmitSlot>(
            status, cardHandle, static_cast<const SCARD_IO_REQUEST*>(&sendRecord),
            static_cast<const unsigned char*>(send), count, static_cast<SCARD_IO_REQUEST*>(nullptr),
            receive, received.pointer()))
        return status;
    transmitStart = start;
    takeTimeStamp(transmitEnd);
    calcTransmitTime();
    return status;
}

// Milliseconds between the stamps in wrapping 32-bit arithmetic: a span
// across the 32-bit seconds' wrap still comes out right, and a clock set
// back in between gives a negative time.
void CSCAdm::calcTransmitTime() {
    uint32_t seconds =
        static_cast<uint32_t>(transmitEnd.time) - static_cast<uint32_t>(transmitStart.time);
    uint32_t milliseconds = seconds * 1000u + static_cast<uint16_t>(transmitEnd.millitm) -
                            static_cast<uint16_t>(transmitStart.millitm);
    transmitTime = signed32(milliseconds);
}

long CSCAdm::getTransmitTime() {
    return transmitTime;
}
