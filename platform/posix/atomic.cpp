#include "platform/atomic.h"

namespace platform {

unsigned long atomicAdd(volatile unsigned long* word, unsigned long delta) {
    return __atomic_add_fetch(word, delta, __ATOMIC_SEQ_CST);
}

unsigned long atomicLoad(volatile unsigned long* word) {
    return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}

bool atomicCompareExchange(volatile unsigned long* word, unsigned long* expected,
                           unsigned long desired) {
    return __atomic_compare_exchange_n(word, expected, desired, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}

void* atomicLoadPointer(void* volatile* slot) {
    return __atomic_load_n(slot, __ATOMIC_SEQ_CST);
}

void atomicStorePointer(void* volatile* slot, void* value) {
    __atomic_store_n(slot, value, __ATOMIC_SEQ_CST);
}

} // namespace platform
