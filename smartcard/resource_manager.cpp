// The resource-manager context and the reader list.
#include "Kvarsel/CSCAdm.h"

#include "pcsc_binding.h"
#include "reader_listing.h"

unsigned long CSCAdm::resourceManagerConnect() {
    return kvarsel::callBound<platform::pcsc::establishContextSlot>(
        static_cast<DWORD>(SCARD_SCOPE_USER), nullptr, nullptr, &context);
}

// The context keeps its value, so a later wait does not establish a new one.
unsigned long CSCAdm::resourceManagerDisconnect() {
    return kvarsel::callBound<platform::pcsc::releaseContextSlot>(context);
}

// A failed listing gives the context up; the caller learns the release's
// status, and establishes a new context before going on.
static unsigned long releaseAfterFailedListing(SCARDCONTEXT context) {
    return kvarsel::callBound<platform::pcsc::releaseContextSlot>(context);
}

namespace kvarsel {

// The size query always runs first and overwrites *length. On the fill call
// *length holds the buffer's capacity on entry: a list that has grown beyond
// it is not written; the caller gets SCARD_E_INSUFFICIENT_BUFFER and the new
// size, and the context stays.
unsigned long listReadersOn(SCARDCONTEXT context, char** readers, unsigned long* length,
                            unsigned long& listingStatus) {
    listingStatus = SCARD_S_SUCCESS;
    if (!length)
        return static_cast<unsigned long>(SCARD_E_INVALID_PARAMETER);
    char* buffer = readers ? *readers : nullptr;
    const unsigned long capacity = *length;

    unsigned long status;
    if (!callIfBound<platform::pcsc::listReadersSlot>(status, context, static_cast<LPCSTR>(nullptr),
                                                      static_cast<LPSTR>(nullptr), length))
        return status;
    if (status != SCARD_S_SUCCESS) {
        listingStatus = status;
        return releaseAfterFailedListing(context);
    }
    if (!buffer)
        return SCARD_S_SUCCESS;
    if (*length > capacity)
        return static_cast<unsigned long>(SCARD_E_INSUFFICIENT_BUFFER);

    status = callBound<platform::pcsc::listReadersSlot>(context, static_cast<LPCSTR>(nullptr),
                                                        buffer, length);
    // Grown between the two calls: the platform wrote nothing either.
    if (status == static_cast<unsigned long>(SCARD_E_INSUFFICIENT_BUFFER))
        return status;
    if (status != SCARD_S_SUCCESS) {
        listingStatus = status;
        return releaseAfterFailedListing(context);
    }
    return SCARD_S_SUCCESS;
}

} // namespace kvarsel

unsigned long CSCAdm::listReaders(char** readers, unsigned long* length) {
    unsigned long listingStatus;
    return kvarsel::listReadersOn(context, readers, length, listingStatus);
}
