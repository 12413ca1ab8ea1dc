/*
 * Checks the language-name lookup: listed ids give fixed names, kept exactly as the table holds
 * them, and any other id gives a fixed prefix followed by its four-digit hex code and a closing
 * bracket. The unknown text lives in one shared buffer that each unknown lookup rewrites and known
 * lookups leave alone, so a pointer kept from an earlier unknown call sees later unknown texts. A
 * scan over all 65536 ids fixes the number of named ids and of distinct names, so adding or
 * dropping a table row shows up.
 */
#include "sysdesc/language_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

const char kUnknownPrefix[] = "Ukjent spr\xE5k (Kode 0x";

// An id counts as known when its name does not start with the unknown prefix; sizeof minus 1
// leaves the prefix's terminator out of the comparison.
bool isKnown(std::uint16_t id) {
    return std::strncmp(sysdesc::getLanguageName(id), kUnknownPrefix, sizeof kUnknownPrefix - 1) !=
           0;
}

TEST(LanguageNames, NamesTheListedIdsWithTheirQuirks) {
    const std::pair<std::uint16_t, const char*> rows[] = {
        {0x0014, "Norsk"},
        {0x0414, "Norsk (Bokm\xE5l)"},
        {0x0814, "Norsk (Nynorsk)"},
        {0x0003, "Katalansk)"},
        {0x0403, "Katalansk)"},
        {0x0004, "Kinesisk)"},
        {0x0404, "Kinesisk (Taiwan)"},
        {0x0016, "Portugisisk"},
        {0x0416, "Portugisisk (Brasil)"},
        {0x0816, "Portugisisk"},
        {0x0001, "Arabisk"},
        {0x0401, "Arabisk (Saudiarabia)"},
        {0x0009, "Engelsk"},
        {0x0409, "Engelsk (US)"},
        {0x000A, "Spansk"},
        {0x040A, "Spansk (Vanlig)"},
        {0x0038, "F\xE6r\xF8yene"},
        {0x0438, "F\xE6r\xF8yene"},
        {0x0C07, "Tysk (\xD8sterrike)"},
        {0x1C09, "Engelsk (S\xF8r-Afrika)"},
        {0x0025, "Estland"},
        {0x042D, "Baskisk"},
        {0x0436, "Afrikaans"},
        {0x3801, "Arabisk (Forente Arabiske Republikker)"},
        {0x1C0A, "Spansk (Dominikanske Republikk)"},
        {0x500A, "Spansk (Puerto Rico)"},
        {0x0C1A, "Serbisk (Kyrillisk)"},
        {0x081A, "Serbisk (Latin)"},
    };
    for (const auto& [id, name] : rows)
        EXPECT_STREQ(sysdesc::getLanguageName(id), name) << std::hex << id;
}

TEST(LanguageNames, ShowsAnIdOutsideTheTableByItsNumber) {
    const std::pair<std::uint16_t, const char*> rows[] = {
        {0x0000, "Ukjent spr\xE5k (Kode 0x0000)"}, {0xFFFF, "Ukjent spr\xE5k (Kode 0xFFFF)"},
        {0x0017, "Ukjent spr\xE5k (Kode 0x0017)"}, {0x0417, "Ukjent spr\xE5k (Kode 0x0417)"},
        {0x0020, "Ukjent spr\xE5k (Kode 0x0020)"}, {0x4409, "Ukjent spr\xE5k (Kode 0x4409)"},
        {0x0039, "Ukjent spr\xE5k (Kode 0x0039)"}, {0xABCD, "Ukjent spr\xE5k (Kode 0xABCD)"},
    };
    for (const auto& [id, name] : rows)
        EXPECT_STREQ(sysdesc::getLanguageName(id), name);
}

// Both unknown calls return the same pointer: the second rewrites the text the first pointer still
// shows, while the known call between them changes nothing.
TEST(LanguageNames, UnknownIdsShareOneBufferThatKnownIdsLeaveAlone) {
    const char* first = sysdesc::getLanguageName(0x0017);
    EXPECT_STREQ(first, "Ukjent spr\xE5k (Kode 0x0017)");
    EXPECT_STREQ(sysdesc::getLanguageName(0x0414), "Norsk (Bokm\xE5l)");
    EXPECT_STREQ(first, "Ukjent spr\xE5k (Kode 0x0017)");
    const char* second = sysdesc::getLanguageName(0x0020);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Ukjent spr\xE5k (Kode 0x0020)");
}

// Every id, known or not: exactly 147 are named, with 110 distinct names;
// every bare id has its sublanguage-1 id; unknown texts are well formed.
TEST(LanguageNames, ScanOfEveryId) {
    int known = 0;
    std::set<std::string> names;
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
        const auto language = static_cast<std::uint16_t>(id);
        if (!isKnown(language)) {
            char expected[40];
            // The expected text is built the same way the lookup should build it, zero-padded to
            // four upper-case hex digits: id 0x0017 gives the prefix, then 0017 and a closing
            // bracket.
            std::snprintf(expected, sizeof expected, "%s%04X)", kUnknownPrefix, id);
            ASSERT_STREQ(sysdesc::getLanguageName(language), expected);
            continue;
        }
        ++known;
        const char* name = sysdesc::getLanguageName(language);
        ASSERT_EQ(name, sysdesc::getLanguageName(language)) << "a known name is a constant";
        // A known name is never empty and at most 40 characters, the same bound the Windows-line
        // fuzzer checks.
        ASSERT_GT(std::strlen(name), 0u);
        ASSERT_LE(std::strlen(name), 40u);
        names.insert(name);
        // A bare id below 0x0400 must be no higher than 0x0038, and its 0x0400 form must be named
        // too: 0x0014 needs 0x0414.
        if (id < 0x0400) {
            EXPECT_LE(id, 0x0038u);
            EXPECT_TRUE(isKnown(static_cast<std::uint16_t>(id | 0x0400))) << std::hex << id;
        }
    }
    // 147 named ids share 110 names, so several ids map to one text, as 0x0016 and 0x0816 both do.
    EXPECT_EQ(known, 147);
    EXPECT_EQ(names.size(), 110u);
}

} // namespace
