#pragma once
// The browser line of the machine description: each lookup writes its value
// or a Norwegian error text into a 100-byte field.
#include <cstdint>

// 0 with the version text, -1 with an error text.
int getBrowserVersion(char* destination);
// 0 with a language name, -1 with an error text.
int getBrowserLanguage(char* destination);
// The language id of the file's first translation entry, or 0xFFFF.
std::uint16_t getFileLanguageId(const char* path);
