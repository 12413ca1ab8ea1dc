#include "platform/path_text.h"

#include <windows.h>

namespace platform {

// Steps character by character with the system code page's lead-byte rules,
// so the trail byte of a double-byte character (which may be 0x5C) is never
// taken for a backslash.
const char* lastPathSeparator(const char* text) {
    const char* last = nullptr;
    for (const char* p = text; *p; ++p) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*p))) {
            if (!p[1]) {
                break; // a lead byte without its trail byte ends the text
            }
            ++p;
        } else if (*p == kPathSeparator) {
            last = p;
        }
    }
    return last;
}

bool isLeadByte(char c) {
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
}

// CharUpperBuffA maps through the system code page; a character whose
// upper case would not stay two bytes long is kept as it is.
unsigned upperDoubleByte(char lead, char trail) {
    char text[3] = {lead, trail, '\0'};
    if (CharUpperBuffA(text, 2) != 2) {
        text[0] = lead;
        text[1] = trail;
    }
    return static_cast<unsigned>(static_cast<BYTE>(text[0])) << 8 | static_cast<BYTE>(text[1]);
}

} // namespace platform
