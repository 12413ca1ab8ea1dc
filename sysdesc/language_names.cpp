#include "sysdesc/language_names.h"
#include "platform/text_format.h"

#include <cstddef>

namespace sysdesc {

namespace {

struct LanguageName {
    std::uint16_t id;
    const char* name;
};

// Sorted by id. Each id matches exactly: a full id never falls back to its
// primary language. Some names carry their historic quirks ("Katalansk)",
// "Kinesisk)", 0x0816 without its region); the reports are compared with
// older ones, so the texts stay as they are.
const LanguageName kNames[] = {
    {0x0001, "Arabisk"},
    {0x0002, "Bulgarsk"},
    {0x0003, "Katalansk)"},
    {0x0004, "Kinesisk)"},
    {0x0005, "Tsjekkisk"},
    {0x0006, "Dansk"},
    {0x0007, "Tysk"},
    {0x0008, "Gresk"},
    {0x0009, "Engelsk"},
    {0x000A, "Spansk"},
    {0x000B, "Finsk"},
    {0x000C, "Fransk"},
    {0x000D, "Hebraisk"},
    {0x000E, "Ungarsk"},
    {0x000F, "Islandsk"},
    {0x0010, "Italiensk"},
    {0x0011, "Japansk"},
    {0x0012, "Koreansk"},
    {0x0013, "Nederlandsk"},
    {0x0014, "Norsk"},
    {0x0015, "Polsk"},
    {0x0016, "Portugisisk"},
    {0x0018, "Romansk"},
    {0x0019, "Russisk"},
    {0x001A, "Kroatisk"},
    {0x001B, "Slovakisk"},
    {0x001C, "Albansk"},
    {0x001D, "Svensk"},
    {0x001E, "Thai"},
    {0x001F, "Tyrkisk"},
    {0x0021, "Indonesisk"},
    {0x0022, "Ukrainsk"},
    {0x0023, "Hviterussisk"},
    {0x0024, "Slovensk"},
    {0x0025, "Estland"},
    {0x0026, "Latvisk"},
    {0x0027, "Litauisk"},
    {0x0029, "Farsi"},
    {0x002A, "Vietnamesisk"},
    {0x002D, "Baskisk"},
    {0x0036, "Afrikaans"},
    {0x0038, "F\xE6r\xF8yene"},
    {0x0401, "Arabisk (Saudiarabia)"},
    {0x0402, "Bulgarsk"},
    {0x0403, "Katalansk)"},
    {0x0404, "Kinesisk (Taiwan)"},
    {0x0405, "Tsjekkisk"},
    {0x0406, "Dansk"},
    {0x0407, "Tysk"},
    {0x0408, "Gresk"},
    {0x0409, "Engelsk (US)"},
    {0x040A, "Spansk (Vanlig)"},
    {0x040B, "Finsk"},
    {0x040C, "Fransk"},
    {0x040D, "Hebraisk"},
    {0x040E, "Ungarsk"},
    {0x040F, "Islandsk"},
    {0x0410, "Italiensk"},
    {0x0411, "Japansk"},
    {0x0412, "Koreansk"},
    {0x0413, "Nederlandsk"},
    {0x0414, "Norsk (Bokm\xE5l)"},
    {0x0415, "Polsk"},
    {0x0416, "Portugisisk (Brasil)"},
    {0x0418, "Romansk"},
    {0x0419, "Russisk"},
    {0x041A, "Kroatisk"},
    {0x041B, "Slovakisk"},
    {0x041C, "Albansk"},
    {0x041D, "Svensk"},
    {0x041E, "Thai"},
    {0x041F, "Tyrkisk"},
    {0x0421, "Indonesisk"},
    {0x0422, "Ukrainsk"},
    {0x0423, "Hviterussisk"},
    {0x0424, "Slovensk"},
    {0x0425, "Estland"},
    {0x0426, "Latvisk"},
    {0x0427, "Litauisk"},
    {0x0429, "Farsi"},
    {0x042A, "Vietnamesisk"},
    {0x042D, "Baskisk"},
    {0x0436, "Afrikaans"},
    {0x0438, "F\xE6r\xF8yene"},
    {0x0801, "Arabisk (Irak)"},
    {0x0804, "Kinesisk (Folkerepublikken)"},
    {0x0807, "Tysk (Sveits)"},
    {0x0809, "Engelsk (UK)"},
    {0x080A, "Spansk (Mexico)"},
    {0x080C, "Fransk (Belgia)"},
    {0x0810, "Italiensk (Sveits)"},
    {0x0812, "Koreansk (Johab)"},
    {0x0813, "Nederlandsk (Belgia)"},
    {0x0814, "Norsk (Nynorsk)"},
    {0x0816, "Portugisisk"},
    {0x081A, "Serbisk (Latin)"},
    {0x081D, "Svensk (Finland)"},
    {0x0C01, "Arabisk (Egypt)"},
    {0x0C04, "Kinesisk (Hong Kong)"},
    {0x0C07, "Tysk (\xD8sterrike)"},
    {0x0C09, "Engelsk (Australia)"},
    {0x0C0A, "Spansk (Moderne)"},
    {0x0C0C, "Fransk (Canada)"},
    {0x0C1A, "Serbisk (Kyrillisk)"},
    {0x1001, "Arabisk (Libya)"},
    {0x1004, "Kinesisk (Singapore)"},
    {0x1007, "Tysk (Luxembourg)"},
    {0x1009, "Engelsk (Canada)"},
    {0x100A, "Spansk (Guatemala)"},
    {0x100C, "Fransk (Sveits)"},
    {0x1401, "Arabisk (Algerie)"},
    {0x1407, "Tysk (Liechtenstein)"},
    {0x1409, "Engelsk (New Zealand)"},
    {0x140A, "Spansk (Costa Rica)"},
    {0x140C, "Fransk (Luxembourg)"},
    {0x1801, "Arabisk (Marokko)"},
    {0x1809, "Engelsk (Irland)"},
    {0x180A, "Spansk (Panama)"},
    {0x1C01, "Arabisk (Tunis)"},
    {0x1C09, "Engelsk (S\xF8r-Afrika)"},
    {0x1C0A, "Spansk (Dominikanske Republikk)"},
    {0x2001, "Arabisk (Oman)"},
    {0x2009, "Engelsk (Jamaica)"},
    {0x200A, "Spansk (Venezuela)"},
    {0x2401, "Arabisk (Yemen)"},
    {0x2409, "Engelsk (Caribbean)"},
    {0x240A, "Spansk (Colombia)"},
    {0x2801, "Arabisk (Syria)"},
    {0x2809, "Engelsk (Belize)"},
    {0x280A, "Spansk (Peru)"},
    {0x2C01, "Arabisk (Jordan)"},
    {0x2C09, "Engelsk (Trinidad)"},
    {0x2C0A, "Spansk (Argentina)"},
    {0x3001, "Arabisk (Libanon)"},
    {0x300A, "Spansk (Ecuador)"},
    {0x3401, "Arabisk (Kuwait)"},
    {0x340A, "Spansk (Chile)"},
    {0x3801, "Arabisk (Forente Arabiske Republikker)"},
    {0x380A, "Spansk (Uruguay)"},
    {0x3C01, "Arabisk (Bahrain)"},
    {0x3C0A, "Spansk (Paraguay)"},
    {0x4001, "Arabisk (Qatar)"},
    {0x400A, "Spansk (Bolivia)"},
    {0x440A, "Spansk (El Salvador)"},
    {0x480A, "Spansk (Honduras)"},
    {0x4C0A, "Spansk (Nicaragua)"},
    {0x500A, "Spansk (Puerto Rico)"},
};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];
static_assert(kNameCount == 147, "the table names 147 language ids");

// The text for an id outside the table; the next such lookup overwrites it.
char unknownName[100];

} // namespace

const char* getLanguageName(std::uint16_t id) {
    std::size_t low = 0;
    std::size_t high = kNameCount;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (kNames[middle].id < id)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < kNameCount && kNames[low].id == id)
        return kNames[low].name;
    platform::formatText(unknownName, sizeof unknownName, "Ukjent spr\xE5k (Kode 0x%4.4X)",
                         static_cast<unsigned>(id));
    return unknownName;
}

} // namespace sysdesc
