#include "platform/atomic.h"

#include <windows.h>

// unsigned long and LONG are both 32 bits on Windows.
namespace platform {

unsigned long atomicAdd(volatile unsigned long* word, unsigned long delta) {
    LONG delta32 = static_cast<LONG>(delta);
    return static_cast<unsigned long>(
               InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(word), delta32)) +
           delta;
}

// A compare-exchange that changes nothing: a read with a full barrier.
unsigned long atomicLoad(volatile unsigned long* word) {
    return static_cast<unsigned long>(
        InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), 0, 0));
}

bool atomicCompareExchange(volatile unsigned long* word, unsigned long* expected,
                           unsigned long desired) {
    LONG seen =
        InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word),
                                   static_cast<LONG>(desired), static_cast<LONG>(*expected));
    if (static_cast<unsigned long>(seen) == *expected)
        return true;
    *expected = static_cast<unsigned long>(seen);
    return false;
}

void* atomicLoadPointer(void* volatile* slot) {
    return InterlockedCompareExchangePointer(slot, nullptr, nullptr);
}

void atomicStorePointer(void* volatile* slot, void* value) {
    InterlockedExchangePointer(slot, value);
}

} // namespace platform
