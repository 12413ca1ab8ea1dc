// The resource-manager context and the reader list.
#include "Kvarsel/CSCAdm.h"

#include "smartcard/object_registry.h"
#include "smartcard/dword_copy.h"
#include "smartcard/pcsc_binding.h"
#include "smartcard/reader_listing.h"

namespace {

const unsigned long autoAllocate = static_cast<unsigned long>(-1); // SCARD_AUTOALLOCATE

// Releases the context through the platform; once a call was made, no
// object's note names it any more.
unsigned long releaseContext(SCARDCONTEXT context) {
    unsigned long status;
    if (kvarsel::callIfBound<platform::pcsc::releaseContextSlot>(status, context))
        kvarsel::forgetContext(context);
    return status;
}

} // namespace

// The new context is established into a variable of its own: on failure
// the held one stays (pcsc-lite clears its output on failure). On success
// the context that this object established before, if it still holds it
// and nobody released it meanwhile, is released; copies that share it then
// hold a released context (the platform's invalid-handle status) until they
// connect themselves. A copy's own connect leaves the shared one alone.
unsigned long CSCAdm::resourceManagerConnect() {
    SCARDCONTEXT established = 0;
    unsigned long status = kvarsel::callBound<platform::pcsc::establishContextSlot>(
        static_cast<DWORD>(SCARD_SCOPE_USER), nullptr, nullptr, &established);
    if (status != SCARD_S_SUCCESS)
        return status;
    SCARDCONTEXT previous = context;
    context = established;
    bool previousIsOurs = kvarsel::takeContextOf(this, previous);
    kvarsel::noteContextOf(this, established);
    if (previousIsOurs && previous != established)
        releaseContext(previous);
    return status;
}

// The context keeps its value, so a later wait does not establish a new one.
unsigned long CSCAdm::resourceManagerDisconnect() {
    return releaseContext(context);
}

namespace kvarsel {

// The size query always runs first and overwrites *length. On the fill call
// *length holds the buffer's capacity on entry: a list that has grown beyond
// it is not written; the caller gets SCARD_E_INSUFFICIENT_BUFFER and the new
// size, and the context stays. A length of (unsigned long)-1 would ask the
// platform to allocate the list (SCARD_AUTOALLOCATE), which the caller
// could never free: it is refused, and nothing is called or changed. A
// failed listing gives the context up; the caller learns the release's
// status, and establishes a new context before going on.
unsigned long listReadersOn(SCARDCONTEXT context, char** readers, unsigned long* length,
                            unsigned long& listingStatus) {
    listingStatus = SCARD_S_SUCCESS;
    if (!entryPointBound(platform::pcsc::listReadersSlot))
        return noService;
    if (!length || *length == autoAllocate)
        return static_cast<unsigned long>(SCARD_E_INVALID_PARAMETER);
    char* buffer = readers ? *readers : nullptr;
    const unsigned long capacity = *length;

    unsigned long status;
    DwordCopy size(length);
    bool bound = callIfBound<platform::pcsc::listReadersSlot>(
        status, context, static_cast<LPCSTR>(nullptr), static_cast<LPSTR>(nullptr), size.pointer());
    size.copyBack();
    if (!bound)
        return status;
    if (status != SCARD_S_SUCCESS) {
        listingStatus = status;
        return releaseContext(context);
    }
    if (!buffer)
        return SCARD_S_SUCCESS;
    if (*length > capacity)
        return static_cast<unsigned long>(SCARD_E_INSUFFICIENT_BUFFER);

    status = callBound<platform::pcsc::listReadersSlot>(context, static_cast<LPCSTR>(nullptr),
                                                        buffer, size.pointer());
    size.copyBack();
    // Grown between the two calls: the platform wrote nothing either.
    if (status == static_cast<unsigned long>(SCARD_E_INSUFFICIENT_BUFFER))
        return status;
    if (status != SCARD_S_SUCCESS) {
        listingStatus = status;
        return releaseContext(context);
    }
    return SCARD_S_SUCCESS;
}

} // namespace kvarsel

unsigned long CSCAdm::listReaders(char** readers, unsigned long* length) {
    unsigned long listingStatus;
    return kvarsel::listReadersOn(context, readers, length, listingStatus);
}
