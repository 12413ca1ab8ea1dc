// A Windows host of Kvarsel.dll, linked against its import library, driving
// a session against the winscard.dll double beside it (under Wine).
#include "Kvarsel/CSCAdm.h"
#include "double_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WindowsHost : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pcsc.loaded()) << "winscard.dll double beside the test"; }
    kit::WinscardDouble pcsc;
};

using Lines = std::vector<std::string>;

TEST_F(WindowsHost, SessionFromContextToRelease) {
    pcsc.scenario("readers=Reader A|Reader B;card=0;atr=3B 80 01 81;protocol=2;response=6A82");
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);

    char* readers = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(session.listReaders(&readers, &length), 0u);
    ASSERT_EQ(length, 19u);
    std::string buffer(length, '#');
    readers = &buffer[0];
    ASSERT_EQ(session.listReaders(&readers, &length), 0u);
    EXPECT_EQ(buffer, std::string("Reader A\0Reader B\0\0", 19));

    ASSERT_EQ(
        session.cardConnect(readers, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_SHARE_EXCLUSIVE),
        0);
    EXPECT_EQ(session.getCardConnected(), 1);
    unsigned long state = 0, protocol = 0, atrLength = 33;
    unsigned char atr[33] = {};
    ASSERT_EQ(session.cardState(&state, &protocol, atr, &atrLength), 0);
    EXPECT_EQ(std::vector<unsigned char>(atr, atr + atrLength),
              (std::vector<unsigned char>{0x3B, 0x80, 0x01, 0x81}));
    EXPECT_EQ(state, static_cast<unsigned long>(SCARD_SPECIFIC));
    EXPECT_EQ(protocol, static_cast<unsigned long>(SCARD_PROTOCOL_T1));

    ASSERT_EQ(session.startTransaction(), 0u);
    unsigned char select[] = {0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00};
    unsigned long selectLength = sizeof select;
    unsigned char response[258];
    unsigned long responseLength = sizeof response;
    ASSERT_EQ(session.transmit(protocol, select, &selectLength, response, &responseLength), 0u);
    EXPECT_EQ(std::vector<unsigned char>(response, response + responseLength),
              (std::vector<unsigned char>{0x6A, 0x82}));
    EXPECT_EQ(session.endTransaction(SCARD_LEAVE_CARD), 0u);
    EXPECT_EQ(session.cardDisconnect(SCARD_RESET_CARD), 0);
    EXPECT_EQ(session.getCardConnected(), 0);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);

    EXPECT_EQ(pcsc.calls(), (Lines{
                                "SCardEstablishContext 0",
                                "SCardListReadersA 1 null",
                                "SCardListReadersA 1 null",
                                "SCardListReadersA 1 buffer 19",
                                "SCardConnectA 1 Reader A 1 3",
                                "SCardStatusA 256 256",
                                "SCardBeginTransaction 256",
                                "SCardTransmit 256 2/8 null 00a40400023f00",
                                "SCardEndTransaction 256 0",
                                "SCardDisconnect 256 1",
                                "SCardReleaseContext 1",
                            }));
}

TEST_F(WindowsHost, FailuresPassThroughAndAFailedListingReleasesTheContext) {
    pcsc.scenario("readers=Reader A;card=-1");
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);
    char reader[] = "Reader A";
    EXPECT_EQ(session.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(session.getCardConnected(), 0);

    pcsc.scenario("readers=");
    ASSERT_EQ(session.resourceManagerConnect(), 0u);
    char* readers = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(session.listReaders(&readers, &length), 0u) << "the release's status";
    EXPECT_EQ(pcsc.calls(), (Lines{"SCardEstablishContext 0", "SCardListReadersA 1 null",
                                   "SCardReleaseContext 1"}));
}

} // namespace
