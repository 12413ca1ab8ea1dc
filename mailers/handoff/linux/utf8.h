#pragma once
// Well-formed UTF-8, as the desktop's programs and the session bus read it:
// no overlong form, no surrogate, nothing past U+10FFFF.
#include <cstddef>

namespace handoff {

// Length of the well-formed UTF-8 sequence at p (at most left bytes), else 0.
inline size_t utf8Length(const unsigned char* p, size_t left) {
    size_t length = *p < 0x80         ? 1
                    : (*p >> 5) == 6  ? 2
                    : (*p >> 4) == 14 ? 3
                    : (*p >> 3) == 30 ? 4
                                      : 0;
    if (length == 0 || length > left)
        return 0;
    unsigned code = length == 1 ? *p : *p & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace handoff
