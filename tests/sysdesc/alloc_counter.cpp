#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The blocks taken by the non-throwing forms and not yet given back; a
// fixed table, since the heap cannot track itself. The tests run on one
// thread.
constexpr int kSlots = 256;
void* nothrowBlocks[kSlots];
std::atomic<bool> failNothrow{false};

void* allocate(std::size_t size) noexcept {
    return std::malloc(size ? size : 1);
}

void* allocateTracked(std::size_t size) noexcept {
    if (failNothrow)
        return nullptr;
    void* block = allocate(size);
    for (void*& slot : nothrowBlocks) {
        if (!slot) {
            slot = block;
            return block;
        }
    }
    std::abort(); // more live blocks than any lookup takes
}

void release(void* block) noexcept {
    if (!block)
        return;
    for (void*& slot : nothrowBlocks)
        if (slot == block)
            slot = nullptr;
    std::free(block);
}

} // namespace

long liveNothrowBlocks() {
    long live = 0;
    for (void* slot : nothrowBlocks)
        live += slot != nullptr;
    return live;
}

void failNothrowAllocations(bool fail) {
    failNothrow = fail;
}

void* operator new(std::size_t size) {
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateTracked(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateTracked(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}
