// Construction, copying and destruction of the session object, and its
// connected flag.
#include "Kvarsel/CSCAdm.h"

#include "smartcard/pcsc_binding.h"

#include <stdlib.h>

// Every field starts at zero, so a transmit time read before the first
// transmit is 0 and a card handle is never read unset.
CSCAdm::CSCAdm(int showErrors)
    : context(0), cardHandle(0), cardConnected(0), showErrors(showErrors), transmitStart(),
      transmitEnd(), transmitTime(0) {}

// A copy shares the source's handles but not its library references.
CSCAdm::CSCAdm(const CSCAdm& source) = default;
CSCAdm& CSCAdm::operator=(const CSCAdm& source) = default;

// The handles are the host's to close; only the library references that
// this object's opens took are given back.
CSCAdm::~CSCAdm() {
    kvarsel::releaseObject(this);
}

// Binds the table for every object. A failed load leaves the table and the
// handle as they were, so earlier references are still given back.
unsigned long CSCAdm::open() {
    return kvarsel::openLibraryFor(this) ? 0 : 0xFFFFFFFFUL;
}

int CSCAdm::getCardConnected() {
    return cardConnected;
}

void CSCAdm::setCardDisconnected() {
    cardConnected = 0;
}

// malloc never returns null for a size of 0 here: the class is never empty.
// The nothrow and debug forms allocate as the plain ones do; the placement
// forms construct in the caller's buffer and give nothing back.
void* KVARSEL_CDECL CSCAdm::operator new(size_t size) noexcept {
    return malloc(size);
}

void KVARSEL_CDECL CSCAdm::operator delete(void* object) noexcept {
    free(object);
}

void* KVARSEL_CDECL CSCAdm::operator new[](size_t size) noexcept {
    return malloc(size);
}

void KVARSEL_CDECL CSCAdm::operator delete[](void* objects) noexcept {
    free(objects);
}

void* KVARSEL_CDECL CSCAdm::operator new(size_t, void* place) noexcept {
    return place;
}

void KVARSEL_CDECL CSCAdm::operator delete(void*, void*) noexcept {}

void* KVARSEL_CDECL CSCAdm::operator new[](size_t, void* place) noexcept {
    return place;
}

void KVARSEL_CDECL CSCAdm::operator delete[](void*, void*) noexcept {}

void* KVARSEL_CDECL CSCAdm::operator new(size_t size, const std::nothrow_t&) noexcept {
    return operator new(size);
}

void KVARSEL_CDECL CSCAdm::operator delete(void* object, const std::nothrow_t&) noexcept {
    operator delete(object);
}

void* KVARSEL_CDECL CSCAdm::operator new[](size_t size, const std::nothrow_t&) noexcept {
    return operator new[](size);
}

void KVARSEL_CDECL CSCAdm::operator delete[](void* objects, const std::nothrow_t&) noexcept {
    operator delete[](objects);
}

void* KVARSEL_CDECL CSCAdm::operator new(size_t size, const char*, int) noexcept {
    return operator new(size);
}

void KVARSEL_CDECL CSCAdm::operator delete(void* object, const char*, int) noexcept {
    operator delete(object);
}

void* KVARSEL_CDECL CSCAdm::operator new[](size_t size, const char*, int) noexcept {
    return operator new[](size);
}

void KVARSEL_CDECL CSCAdm::operator delete[](void* objects, const char*, int) noexcept {
    operator delete[](objects);
}
