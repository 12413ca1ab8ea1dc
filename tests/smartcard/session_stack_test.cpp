// The session object against a real PC/SC stack: a private pcscd with the
// virtual reader driver, and our own virtual card (or the packaged vicc).
#include "Kvarsel/CSCAdm.h"
#include "pcsc_binding.h"
#include "pcsc_stack.h"
#include "virtual_card.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kit::Bytes;

const std::string readerList =
    kit::PcscStack::readerName(0) + '\0' + kit::PcscStack::readerName(1) + '\0' + '\0';

class RealStack : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(stack.start()) << stack.error(); }

    // Puts the card into slot 0 and waits until pcscd has powered it.
    void insertCard() {
        ASSERT_TRUE(card.insert(stack.port(0)));
        ASSERT_TRUE(stack.waitForCard(0, true)) << stack.log();
    }

    // An open session with a context, listed and connected to slot 0.
    void connect(CSCAdm& session) {
        ASSERT_EQ(session.open(), 0u);
        ASSERT_EQ(session.resourceManagerConnect(), 0u);
        std::string name = kit::PcscStack::readerName(0);
        ASSERT_EQ(session.cardConnect(&name[0], SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                      SCARD_SHARE_SHARED),
                  0);
    }

    kit::PcscStack stack; // declared first: stopped after the card is out
    kit::VirtualCard card;
};

TEST_F(RealStack, SessionFromContextToRelease) {
    insertCard();
    card.setResponder([](const Bytes& command) {
        return command[1] == 0x84 ? Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00} : Bytes{0x6D, 0x00};
    });
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);

    char* readers = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(session.listReaders(&readers, &length), 0u);
    ASSERT_EQ(length, readerList.size());
    std::string buffer(length, '#');
    readers = &buffer[0];
    ASSERT_EQ(session.listReaders(&readers, &length), 0u);
    EXPECT_EQ(buffer, readerList);

    ASSERT_EQ(
        session.cardConnect(readers, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED), 0);
    EXPECT_EQ(session.getCardConnected(), 1);

    unsigned long state = 0, protocol = 0, atrLength = 33;
    unsigned char atr[33] = {};
    ASSERT_EQ(session.cardState(&state, &protocol, atr, &atrLength), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLength), kit::VirtualCard::defaultAtr());
    EXPECT_EQ(protocol, static_cast<unsigned long>(SCARD_PROTOCOL_T1));
    EXPECT_TRUE(state & SCARD_PRESENT) << std::hex << state;

    // A command through the bound table's transmit slot, on a handle of the
    // test's own (the session's handle is its own business); it waits for
    // no transaction, since the session's ends first.
    kvarsel::PcscEntryPoints pcsc = kvarsel::pcscEntryPoints();
    ASSERT_NE(pcsc.transmit, nullptr);
    SCARDCONTEXT context = 0;
    ASSERT_EQ(pcsc.establishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), 0);
    SCARDHANDLE other = 0;
    DWORD otherProtocol = 0;
    ASSERT_EQ(pcsc.connect(context, readers, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &other,
                           &otherProtocol),
              0);
    SCARD_IO_REQUEST request{otherProtocol, sizeof(SCARD_IO_REQUEST)};
    unsigned char command[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    unsigned char response[258];
    DWORD responseLength = sizeof response;

    ASSERT_EQ(session.startTransaction(), 0u);
    EXPECT_EQ(session.endTransaction(SCARD_LEAVE_CARD), 0u);

    ASSERT_EQ(
        pcsc.transmit(other, &request, command, sizeof command, nullptr, response, &responseLength),
        0);
    EXPECT_EQ(Bytes(response, response + responseLength),
              (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}));
    EXPECT_EQ(card.commands(), std::vector<Bytes>{Bytes(command, command + sizeof command)});
    EXPECT_EQ(pcsc.disconnect(other, SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(pcsc.releaseContext(context), 0);

    EXPECT_EQ(session.cardDisconnect(SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(session.getCardConnected(), 0);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
}

TEST_F(RealStack, AnEmptyReaderRefusesTheConnectAndAFailedConnectKeepsTheFlag) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);
    std::string empty = kit::PcscStack::readerName(0);
    EXPECT_EQ(session.cardConnect(&empty[0], SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(session.getCardConnected(), 0);

    insertCard();
    connect(session);
    EXPECT_EQ(session.getCardConnected(), 1);
    std::string other = kit::PcscStack::readerName(1);
    EXPECT_EQ(session.cardConnect(&other[0], SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_NO_SMARTCARD));
    char unknown[] = "No Such Reader";
    EXPECT_EQ(session.cardConnect(unknown, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_UNKNOWN_READER));
    EXPECT_EQ(session.getCardConnected(), 1) << "failed connects keep the earlier flag";
    EXPECT_EQ(session.cardDisconnect(SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
}

TEST_F(RealStack, ARemovedCardIsReportedByTheState) {
    insertCard();
    CSCAdm session;
    connect(session);
    card.remove();
    ASSERT_TRUE(stack.waitForCard(0, false));
    unsigned long state = 0, protocol = 0, atrLength = 33;
    unsigned char atr[33];
    EXPECT_EQ(session.cardState(&state, &protocol, atr, &atrLength),
              static_cast<int>(SCARD_W_REMOVED_CARD));
    EXPECT_EQ(session.getCardConnected(), 1) << "the flag follows the calls, not the card";
    session.cardDisconnect(SCARD_LEAVE_CARD);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
}

TEST_F(RealStack, ACopyDisconnectingEndsTheConnectionForBoth) {
    insertCard();
    CSCAdm source;
    connect(source);
    CSCAdm copy(source);
    EXPECT_EQ(copy.cardDisconnect(SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(source.getCardConnected(), 1);
    EXPECT_EQ(source.startTransaction(), static_cast<unsigned long>(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(source.cardDisconnect(SCARD_LEAVE_CARD), static_cast<int>(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(source.resourceManagerDisconnect(), 0u);
}

// Without readers the listing fails: the method gives the context up and
// reports the release's status, which succeeds.
TEST(RealStackWithoutReaders, AFailedListingReleasesTheContext) {
    kit::PcscStack stack;
    ASSERT_TRUE(stack.start(false)) << stack.error();
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);
    char* readers = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(session.listReaders(&readers, &length), 0u)
        << "the release's status, not the listing's";
    EXPECT_EQ(session.resourceManagerDisconnect(),
              static_cast<unsigned long>(SCARD_E_INVALID_HANDLE))
        << "the context was released already";
}

// No daemon serves this process's socket: the platform's status comes back
// unchanged.
TEST(RealStackWithoutService, TheContextFailsWithNoService) {
    kit::PcscStack::socketPath();
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    EXPECT_EQ(session.resourceManagerConnect(), static_cast<unsigned long>(SCARD_E_NO_SERVICE));
}

// The packaged emulator works with the same private stack.
TEST_F(RealStack, TheViccCardAnswersASelect) {
    kit::ViccCard vicc;
    if (!vicc.start(stack.port(1)))
        GTEST_SKIP() << "vicc is not installed";
    ASSERT_TRUE(stack.waitForCard(1, true, 15000)) << stack.log();
    kvarsel::PcscEntryPoints pcsc;
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    pcsc = kvarsel::pcscEntryPoints();
    SCARDCONTEXT context = 0;
    ASSERT_EQ(pcsc.establishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), 0);
    std::string name = kit::PcscStack::readerName(1);
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    ASSERT_EQ(pcsc.connect(context, name.c_str(), SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol),
              0);
    SCARD_IO_REQUEST request{protocol, sizeof(SCARD_IO_REQUEST)};
    unsigned char select[] = {0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00};
    unsigned char response[258];
    DWORD length = sizeof response;
    ASSERT_EQ(pcsc.transmit(handle, &request, select, sizeof select, nullptr, response, &length),
              0);
    ASSERT_GE(length, 2u);
    EXPECT_EQ(response[length - 2], 0x90)
        << "status word " << std::hex << int(response[length - 2]) << int(response[length - 1]);
    pcsc.disconnect(handle, SCARD_LEAVE_CARD);
    pcsc.releaseContext(context);
}

} // namespace
