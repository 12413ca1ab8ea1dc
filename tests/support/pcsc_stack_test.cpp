// The private PC/SC stack and the virtual card, as the client library sees
// them.
#include "pcsc_stack.h"
#include "virtual_card.h"

#include <PCSC/winscard.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using kit::Bytes;

// Holds one PC/SC user context for its lifetime; the test scopes it so the context is released
// before the card is removed.
struct Client {
    SCARDCONTEXT context = 0;
    Client() { EXPECT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), 0); }
    ~Client() { SCardReleaseContext(context); }

    // Connects to slot 0, sends one command, disconnects.
    Bytes exchange(const Bytes& command, Bytes* atr = nullptr) {
        // Each call reconnects, so a responder set between two exchanges applies to the next one.
        // Both T=0 and T=1 are offered, and the negotiated protocol builds the send header.
        std::string reader = kit::PcscStack::readerName(0);
        SCARDHANDLE card = 0;
        DWORD protocol = 0;
        EXPECT_EQ(SCardConnect(context, reader.c_str(), SCARD_SHARE_SHARED,
                               SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol),
                  0);
        if (atr) {
            unsigned char bytes[MAX_ATR_SIZE];
            DWORD length = sizeof bytes;
            EXPECT_EQ(SCardStatus(card, nullptr, nullptr, nullptr, nullptr, bytes, &length), 0);
            atr->assign(bytes, bytes + length);
        }
        SCARD_IO_REQUEST request{protocol, sizeof(SCARD_IO_REQUEST)};
        // 300 bytes covers the largest short response, 256 data bytes plus the status word.
        unsigned char response[300];
        DWORD length = sizeof response;
        EXPECT_EQ(SCardTransmit(card, &request, command.data(), command.size(), nullptr, response,
                                &length),
                  0);
        SCardDisconnect(card, SCARD_LEAVE_CARD);
        return Bytes(response, response + length);
    }
};

TEST(PcscStack, CardsComeAndGoAndAnswerAsScripted) {
    kit::PcscStack stack;
    ASSERT_TRUE(stack.start()) << stack.error();
    kit::VirtualCard card({0x3B, 0x00});
    ASSERT_TRUE(card.insert(stack.port(0)));
    ASSERT_TRUE(stack.waitForCard(0, true)) << stack.log();
    EXPECT_GE(card.powerUps(), 1);
    {
        Client client;
        Bytes atr;
        // The default responder answers any command with 90 00, and SCardStatus reports the ATR
        // given at construction.
        EXPECT_EQ(client.exchange({0x00, 0xB0, 0x00, 0x00, 0x00}, &atr), (Bytes{0x90, 0x00}));
        EXPECT_EQ(atr, (Bytes{0x3B, 0x00}));
        card.setResponder([](const Bytes& command) {
            return Bytes{command[1], 0x61, 0x00}; // echoes the instruction byte
        });
        EXPECT_EQ(client.exchange({0x00, 0xCA, 0x00, 0x00, 0x00}), (Bytes{0xCA, 0x61, 0x00}));
    }
    // Only the two commands are recorded; the reader's one-byte controls, power-up and ATR
    // requests, never are.
    EXPECT_EQ(card.commands(),
              (std::vector<Bytes>{{0x00, 0xB0, 0x00, 0x00, 0x00}, {0x00, 0xCA, 0x00, 0x00, 0x00}}));

    card.remove();
    EXPECT_TRUE(stack.waitForCard(0, false));
    // Inserting at port(1) puts the card in the second slot; the zero timeout then checks at once
    // that slot 0 stayed empty.
    ASSERT_TRUE(card.insert(stack.port(1)));
    EXPECT_TRUE(stack.waitForCard(1, true)) << "the second slot listens on the next port";
    EXPECT_TRUE(stack.waitForCard(0, false, 0));
}

TEST(PcscStack, StoppingLeavesNothingBehind) {
    kit::PcscStack stack;
    ASSERT_TRUE(stack.start()) << stack.error();
    unsigned short port = stack.port(0);
    stack.stop();
    EXPECT_FALSE(stack.running());
    SCARDCONTEXT context = 0;
    // With pcscd stopped, the client library finds no service to talk to.
    EXPECT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context),
              SCARD_E_NO_SERVICE);
    kit::VirtualCard card;
    // 200 ms bounds the connect retries to about ten.
    EXPECT_FALSE(card.insert(port, 200)) << "the reader's port is closed";
}

} // namespace
