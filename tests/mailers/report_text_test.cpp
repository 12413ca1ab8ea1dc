// The report text: appends at a running end, never past its 1000 bytes;
// the mailers' texts, the one place besides their table that spells them.
#include "mailers/report_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ReportText, AppendsAtTheRunningEnd) {
    mailers::ReportText report;
    EXPECT_STREQ(report.text(), "");
    report.append("Linje %d: %s\n", 1, "%s er tekst");
    report.append("%lu\n", 4294967295ul);
    EXPECT_STREQ(report.text(), "Linje 1: %s er tekst\n4294967295\n");
    EXPECT_EQ(report.length(), static_cast<int>(std::strlen(report.text())));
}

// Whatever is appended, the text ends inside its capacity, terminated, and
// holds the first 999 characters; later appends change nothing.
TEST(ReportText, CutsAtCapacity) {
    struct Case {
        int before, appended;
    } cases[] = {{0, 999}, {0, 1000}, {0, 5000}, {990, 9}, {990, 10}, {998, 3}};
    for (const Case& c : cases) {
        mailers::ReportText report;
        std::string first(static_cast<size_t>(c.before), 'a');
        std::string second(static_cast<size_t>(c.appended), 'b');
        report.append("%s", first.c_str());
        report.append("%s", second.c_str());
        report.append("%s", "c");
        std::string expected = (first + second + "c").substr(0, mailers::ReportText::kCapacity - 1);
        EXPECT_EQ(report.text(), expected) << c.before << "+" << c.appended;
        EXPECT_EQ(report.length(), static_cast<int>(expected.size()));
    }
}

// The golden copy of the mailers' texts: every other test compares with
// the table's names.
TEST(ReportText, Texts) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {mailers::kNoMailClientText, "Finner ikke e-postprogram"},
        {mailers::kNoMailClientCaption, "Error"},
        {mailers::kInstallLogSubject, "Installasjonslogg"},
        {mailers::kLogFileSubject, "Quendrel"},
        {mailers::kInstallDirLine, "Installasjonskatalog: %.*s\n"},
        {mailers::kUnknownInstallDir, "Ukjent"},
        {mailers::kLogCountLine, "%d installasjonslogger funnet\n"},
        {mailers::kSystemLabel, "Operativsystem : "},
        {mailers::kBrowserLine, "Internet Explorer Versjon %s (%s)\n"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, c.expected);
}

} // namespace
