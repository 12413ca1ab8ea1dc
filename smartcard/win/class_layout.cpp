// The object layout that a Visual C++ host compiles from CSCAdm.h: the
// vtable pointer, then the fields in declaration order with natural
// alignment (the time stamps are 12 bytes: 4 + 2 + 2 + 2 and 2 of padding).
// Both Windows builds must agree with it, or a host's copy of an object,
// its size for new and its field reads go wrong.
#include "Kvarsel/CSCAdm.h"

#include <stddef.h>

#if defined(__GNUC__)
// offsetof on a class with a vtable is conditionally supported; both
// compilers support it for this single-inheritance class.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

struct CSCAdmLayout {
    static_assert(sizeof(void*) == 4, "32-bit Windows only");
    static_assert(sizeof(KvarselTimeStamp) == 12, "time stamp: 4 + 2 + 2 + 2, padded to 12");
    static_assert(offsetof(CSCAdm, context) == 4, "context after the vtable pointer");
    static_assert(offsetof(CSCAdm, cardHandle) == 8, "cardHandle");
    static_assert(offsetof(CSCAdm, cardConnected) == 12, "cardConnected");
    static_assert(offsetof(CSCAdm, showErrors) == 16, "showErrors");
    static_assert(offsetof(CSCAdm, transmitStart) == 20, "transmitStart");
    static_assert(offsetof(CSCAdm, transmitEnd) == 32, "transmitEnd");
    static_assert(offsetof(CSCAdm, transmitTime) == 44, "transmitTime");
    static_assert(sizeof(CSCAdm) == 48, "the whole object");
};
