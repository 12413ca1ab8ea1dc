// The error box is shown only by objects that show errors, with the
// composed text and the caption.
#include "fake_message_box.h"

#include "Kvarsel/CSCAdm.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ("Smart card operation failed with the following error:  (0x8010000AL):\n\n"
              "The user specified timeout value has expired",
              boxes[0].text);
    EXPECT_EQ("Smart card error", boxes[0].caption);
    EXPECT_EQ("Smart card operation failed with the following error:  (0x6L):\n\n"
              "Undefined error code.",
              boxes[1].text);
}

} // namespace
