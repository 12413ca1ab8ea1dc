// Timed transmission over the in-memory PC/SC: what reaches the platform,
// and the millisecond arithmetic over scripted clock readings.
#include "fake_pcsc.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

namespace {

class Transmit : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        fake::resetClock();
        ASSERT_EQ(0u, adm.open());
    }
    unsigned long send(unsigned long* receiveLength) {
        unsigned long count = sizeof command;
        unsigned long status =
            adm.transmit(SCARD_PROTOCOL_T1, command, &count, response, receiveLength);
        EXPECT_EQ(sizeof command, count) << "the command's count is only read";
        return status;
    }
    CSCAdm adm;
    unsigned char command[5] = {0x00, 0x84, 0x00, 0x00, 0x08};
    unsigned char response[64] = {};
};

TEST_F(Transmit, PassesTheCommandAndAFreshSendRecord) {
    fake::pcsc().response = {0x01, 0x02, 0x90, 0x00};
    unsigned long length = sizeof response;
    ASSERT_EQ(0u, send(&length));
    ASSERT_EQ(1u, fake::pcsc().transmits.size());
    const fake::TransmitCall& call = fake::pcsc().transmits[0];
    EXPECT_EQ(std::vector<unsigned char>(command, command + 5), call.command);
    EXPECT_EQ(static_cast<DWORD>(SCARD_PROTOCOL_T1), call.sendRecord.dwProtocol);
    // The record's own size: two words, 8 bytes on 32-bit Windows.
    EXPECT_EQ(2 * sizeof(unsigned long), call.sendRecord.cbPciLength);
    EXPECT_EQ(sizeof(SCARD_IO_REQUEST), call.sendRecord.cbPciLength);
    EXPECT_TRUE(call.receiveRecordNull);
    EXPECT_EQ(4u, length) << "the platform's response length reaches the caller";
    EXPECT_EQ(0x90, response[2]);
}

TEST_F(Transmit, TimeIsZeroBeforeAnyTransmitAndStaysUntilTheNext) {
    EXPECT_EQ(0, adm.getTransmitTime());
    fake::setClockReadings({{100, 10}, {100, 30}});
    unsigned long length = sizeof response;
    send(&length);
    EXPECT_EQ(20, adm.getTransmitTime());
    EXPECT_EQ(20, adm.getTransmitTime());
    CSCAdm copy(adm);
    EXPECT_EQ(20, copy.getTransmitTime()) << "a copy carries the measurement";
}

struct Span {
    std::int32_t startSeconds;
    std::uint16_t startMilliseconds;
    std::int32_t endSeconds;
    std::uint16_t endMilliseconds;
    long expected;
};

TEST_F(Transmit, MillisecondsBetweenTheStamps) {
    const Span spans[] = {
        {10, 990, 11, 5, 15},                     // across a second
        {7, 250, 7, 400, 150},                    // within one second
        {7, 400, 7, 400, 0},                      // below the clock's resolution
        {3, 0, 5, 999, 2999},                     // several seconds
        {20, 500, 19, 900, -600},                 // clock set back in between
        {0x7FFFFFFF, 999, -0x7FFFFFFF - 1, 3, 4}, // the 32-bit seconds wrap
    };
    for (const Span& s : spans) {
        SCOPED_TRACE(testing::Message() << s.startSeconds << "." << s.startMilliseconds << " -> "
                                        << s.endSeconds << "." << s.endMilliseconds);
        fake::setClockReadings(
            {{s.startSeconds, s.startMilliseconds}, {s.endSeconds, s.endMilliseconds}});
        unsigned long length = sizeof response;
        send(&length);
        EXPECT_EQ(s.expected, adm.getTransmitTime());
    }
}

TEST_F(Transmit, FailedTransmitReturnsTheStatusAndStillMeasures) {
    fake::setClockReadings({{50, 0}, {50, 15}, {60, 100}, {60, 142}});
    unsigned long length = sizeof response;
    ASSERT_EQ(0u, send(&length));
    EXPECT_EQ(15, adm.getTransmitTime());
    fake::pcsc().fail(platform::pcsc::transmitSlot, SCARD_W_REMOVED_CARD);
    EXPECT_EQ(static_cast<unsigned long>(SCARD_W_REMOVED_CARD), send(&length));
    EXPECT_EQ(42, adm.getTransmitTime());
}

// No command is shorter than its four header bytes (the virtual reader
// stack never answers an empty one), and (unsigned long)-1 is no receive
// buffer's size: refused without a platform call, the time unchanged.
TEST_F(Transmit, RefusesAShortCommandOrAnAllocateForMeReceiveLength) {
    struct Case {
        unsigned long sendLength, receiveLength;
    } cases[] = {{0, 64}, {1, 64}, {3, 64}, {5, static_cast<unsigned long>(-1)}};
    fake::setClockReadings({{100, 10}, {100, 30}});
    unsigned long length = sizeof response;
    ASSERT_EQ(0u, send(&length));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sendLength);
        unsigned long count = c.sendLength, receiveLength = c.receiveLength;
        EXPECT_EQ(static_cast<unsigned long>(SCARD_E_INVALID_PARAMETER),
                  adm.transmit(SCARD_PROTOCOL_T1, command, &count, response, &receiveLength));
        EXPECT_EQ(c.receiveLength, receiveLength);
    }
    EXPECT_EQ(1u, fake::pcsc().transmits.size()) << "only the first, valid command was sent";
    EXPECT_EQ(20, adm.getTransmitTime());
    unsigned long four = 4;
    length = sizeof response;
    EXPECT_EQ(0u, adm.transmit(SCARD_PROTOCOL_T1, command, &four, response, &length));
    EXPECT_EQ(2u, fake::pcsc().transmits.size()) << "four bytes are a command";
}

TEST(TransmitUnbound, MakesNoCallWithoutTheEntryPoint) {
    fake::reset();
    fake::resetClock();
    fake::setLibraryPresent(false);
    CSCAdm adm;
    EXPECT_EQ(0xFFFFFFFFu, adm.open());
    unsigned char command[1] = {0};
    unsigned char response[2];
    unsigned long count = 1, length = 2;
    EXPECT_EQ(static_cast<unsigned long>(SCARD_E_NO_SERVICE),
              adm.transmit(SCARD_PROTOCOL_T0, command, &count, response, &length));
    EXPECT_TRUE(fake::pcsc().transmits.empty());
    fake::setLibraryPresent(true);
}

} // namespace
