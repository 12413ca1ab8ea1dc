// The error box's message for a status: exact texts, the table's edges, and
// the composed first line. The one test that spells the texts out; tests
// elsewhere compare with formatSmartCardError and kErrorCaption.
#include "smartcard/error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kHeader = "Smart card operation failed with the following error: ";

std::string messageFor(unsigned long code) {
    char message[kvarsel::kErrorMessageSize];
    std::memset(message, 'x', sizeof message);
    kvarsel::formatSmartCardError(code, message);
    return message;
}

struct Case {
    unsigned long code;
    const char* hex;
    const char* text;
};

TEST(ErrorText, ComposesHeaderCodeAndSentence) {
    const Case cases[] = {
        {0x8010000AUL, "8010000A", "The user specified timeout value has expired"},
        {0x80100001UL, "80100001", "An internal consistency check failed"},
        {0x8010000CUL, "8010000C",
         "The operation requires a Smart Card, but no Smart Card is currently in the device"},
        {0x8010001EUL, "8010001E", "The Smart card resource manager has shut down"},
        {0x80100065UL, "80100065",
         "The reader cannot communicate with the smart card, due to ATR configuration conflicts"},
        {0x80100069UL, "80100069",
         "The smart card has been removed, so that further communication is not possible"},
        // Outside the two runs: just before, between and just after them.
        {0x80100000UL, "80100000", "Undefined error code."},
        {0x8010001FUL, "8010001F", "Undefined error code."},
        {0x80100064UL, "80100064", "Undefined error code."},
        {0x8010006AUL, "8010006A", "Undefined error code."},
        {0, "0", "Undefined error code."},
        {6, "6", "Undefined error code."}, // a Windows error code
        {0xFFFFFFFFUL, "FFFFFFFF", "Undefined error code."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(kHeader + " (0x" + c.hex + "L):\n\n" + c.text, messageFor(c.code));
    }
}

TEST(ErrorText, TimeoutMessageByteForByte) {
    EXPECT_EQ("Smart card operation failed with the following error:  (0x8010000AL):\n\n"
              "The user specified timeout value has expired",
              messageFor(0x8010000AUL));
    EXPECT_STREQ("Smart card error", kvarsel::kErrorCaption);
}

TEST(ErrorText, EveryCodeOfBothRunsHasItsOwnSentence) {
    int own = 0;
    std::string longest;
    for (unsigned long code = 0x80100000UL; code <= 0x80100070UL; ++code) {
        std::string text = kvarsel::smartCardErrorText(code);
        if (text != "Undefined error code.") {
            ++own;
            EXPECT_NE('.', text.back()) << "the table's texts end without a full stop";
        }
        std::string message = messageFor(code);
        EXPECT_LT(message.size(), static_cast<size_t>(kvarsel::kErrorMessageSize));
        if (message.size() > longest.size())
            longest = message;
    }
    EXPECT_EQ(35, own);
    EXPECT_EQ(166u, longest.size()); // fits the 180-byte message with room
}

TEST(ErrorText, StatusThatWentThroughASignedIntIsStillFound) {
    // cardConnect and waitForCard return int; on a 64-bit system the host's
    // int converts to a sign-extended unsigned long.
    int status = static_cast<int>(0x8010000CUL);
    std::string message = messageFor(static_cast<unsigned long>(static_cast<long>(status)));
    EXPECT_EQ(messageFor(0x8010000CUL), message);
}

} // namespace
