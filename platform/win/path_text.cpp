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

} // namespace platform
