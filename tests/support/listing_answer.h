#pragma once
// A reader listing answered as the platform answers it, for both PC/SC
// doubles: names holds every reader name with its NUL (the closing NUL is
// added). A null buffer asks for the length; a buffer shorter than the list
// gets SCARD_E_INSUFFICIENT_BUFFER and the length it needs.
#include "platform/pcsc.h"

#include <cstring>
#include <string>

namespace fake {

inline LONG answerListing(const std::string& names, LPSTR readers, LPDWORD length) {
    DWORD needed = static_cast<DWORD>(names.size() + 1);
    if (readers && *length < needed) {
        *length = needed;
        return SCARD_E_INSUFFICIENT_BUFFER;
    }
    if (readers)
        std::memcpy(readers, names.c_str(), needed);
    *length = needed;
    return SCARD_S_SUCCESS;
}

} // namespace fake
