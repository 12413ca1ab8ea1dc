// A Windows host of Kvarsel.dll in a folder without any winscard.dll: with
// the platform's own copy ruled out, open fails and nothing is called.
#include "Kvarsel/CSCAdm.h"

#include <gtest/gtest.h>

TEST(WindowsHostWithoutPcsc, OpenFailsAndMethodsReportNoService) {
    CSCAdm session;
    EXPECT_EQ(session.open(), 0xFFFFFFFFul);
    EXPECT_EQ(GetModuleHandleA("winscard.dll"), nullptr);
    EXPECT_EQ(session.resourceManagerConnect(), static_cast<unsigned long>(SCARD_E_NO_SERVICE));
    char reader[] = "Reader A";
    EXPECT_EQ(session.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_NO_SERVICE));
    EXPECT_EQ(session.getCardConnected(), 0);
}
