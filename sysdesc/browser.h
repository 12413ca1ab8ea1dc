#pragma once
// The browser line of the machine description: each lookup writes its value
// or a Norwegian error text into a 100-byte field.
#include <cstddef>
#include <cstdint>

namespace sysdesc {

// 0 with the version text, -1 with an error text. Defined by the text
// library the deliverable links (kit_sysdesc_text_orvendel or
// kit_sysdesc_text_tessmar), which supplies its own unreadable-value text.
int getBrowserVersion(char* destination);
// 0 with a language name, -1 with an error text.
int getBrowserLanguage(char* destination);
// The language id of the file's first translation entry, or 0xFFFF.
std::uint16_t getFileLanguageId(const char* path);

// Writes the text for a "Version" value that cannot be read, given the
// read's status, into room bytes at destination.
using VersionUnreadableText = void (*)(char* destination, std::size_t room, unsigned long status);
// The lookup behind getBrowserVersion, shared by the deliverables.
int readBrowserVersion(char* destination, VersionUnreadableText unreadable);

} // namespace sysdesc
