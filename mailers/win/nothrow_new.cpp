// The non-throwing new (single objects and arrays), and their deletes, that
// the mailers' buffers and the mail seam's client record use: over
// msvcrt.dll's malloc and free. The C++ library's own versions call the
// throwing new inside a try block, which would link its whole exception
// runtime (and the thread support that brings) into a binary built without
// exceptions.
#include <new>
#include <stdlib.h>

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size != 0 ? size : 1);
}

void operator delete(void* block) noexcept {
    free(block);
}

void operator delete(void* block, size_t) noexcept {
    free(block);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size != 0 ? size : 1);
}

void operator delete[](void* block) noexcept {
    free(block);
}

void operator delete[](void* block, size_t) noexcept {
    free(block);
}
