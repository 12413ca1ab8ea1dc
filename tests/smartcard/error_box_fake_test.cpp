// The error box is shown only by objects that show errors, with the
// composed text and the caption (the texts themselves: error_text_test).
#include "fake_message_box.h"

#include "Kvarsel/CSCAdm.h"
#include "smartcard/error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string message(unsigned long code) {
    char text[kvarsel::kErrorMessageSize];
    kvarsel::formatSmartCardError(code, text);
    return text;
}

TEST(ErrorBox, ShownOnlyByObjectsThatShowErrors) {
    fake::resetMessageBox();
    CSCAdm quiet(0);
    for (unsigned long code : {0x8010000AUL, 0UL, 6UL, 0x80100069UL})
        quiet.error(code);
    CSCAdm copy(quiet);
    copy.error(0x8010000AUL);
    CSCAdm assigned;
    assigned = quiet;
    assigned.error(0x8010000AUL);
    EXPECT_TRUE(fake::boxes().empty());

    CSCAdm shown; // shows errors by default
    shown.error(0x8010000AUL);
    CSCAdm array[2];
    array[1].error(6);
    auto boxes = fake::boxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(message(0x8010000AUL), boxes[0].text);
    EXPECT_EQ(kvarsel::kErrorCaption, boxes[0].caption);
    EXPECT_EQ(message(6), boxes[1].text);
    EXPECT_EQ(kvarsel::kErrorCaption, boxes[1].caption);
}

} // namespace
