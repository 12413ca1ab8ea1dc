// Waiting for a card in the first listed reader: on the caller's thread,
// or on a detached notification thread that tells the host's window.
#include "Kvarsel/CSCAdm.h"
#include "smartcard/pcsc_binding.h"
#include "smartcard/reader_listing.h"
#include "platform/notify.h"
#include "platform/thread.h"

#include <stdlib.h>
#include <string.h>

namespace {

const unsigned long kInfinite = 0xFFFFFFFFUL;
// The states after which a removal wait stops: the card is out, or mute.
const unsigned long kRemovedOrMute = SCARD_STATE_EMPTY | SCARD_STATE_MUTE; // 0x210

// Handed to the notification thread, which owns it and what it holds.
struct CardWaitRecord {
    SCARDCONTEXT context;
    char* readerList;
    unsigned long window;
    unsigned long message;
    unsigned long timeout;
    KvarselReaderState readerState;
};

// Lists the readers on the object's context, as listReaders does, and
// prepares state for the first one. Returns 0 and the list (the caller
// frees it), or a nonzero status with nothing held. An empty list or empty
// first name is a failure: the platform is never asked to watch a reader
// without a name. A failed listing stops here, with the release's status
// or, when the release went well, the listing's own: its context is given
// back, and listing again would release it a second time.
unsigned long prepareFirstReader(SCARDCONTEXT context, unsigned long currentState,
                                 unsigned long eventPreset, KvarselReaderState& state,
                                 char*& list) {
    list = nullptr;
    char* sizeQuery = nullptr;
    unsigned long length = 0;
    unsigned long listingStatus;
    unsigned long status = kvarsel::listReadersOn(context, &sizeQuery, &length, listingStatus);
    if (status != SCARD_S_SUCCESS || listingStatus != SCARD_S_SUCCESS)
        return status != SCARD_S_SUCCESS ? status : listingStatus;
    // A list without readers is its closing NUL alone.
    if (length <= 1 || length == static_cast<unsigned long>(-1))
        return SCARD_E_NO_READERS_AVAILABLE;
    // One byte more than asked for, zero-filled: the first name ends inside
    // the buffer whatever the fill writes.
    char* buffer = static_cast<char*>(calloc(length + 1, 1));
    if (!buffer)
        return SCARD_E_NO_MEMORY;
    status = kvarsel::listReadersOn(context, &buffer, &length, listingStatus);
    if (status != SCARD_S_SUCCESS || listingStatus != SCARD_S_SUCCESS || buffer[0] == '\0') {
        free(buffer);
        if (status == SCARD_S_SUCCESS)
            status =
                listingStatus != SCARD_S_SUCCESS ? listingStatus : SCARD_E_NO_READERS_AVAILABLE;
        return status;
    }
    memset(&state, 0, sizeof state);
    state.szReader = buffer;
    state.pvUserData = nullptr;
    state.dwCurrentState = currentState;
    state.dwEventState = eventPreset;
    state.cbAtr = 0;
    state.rgbAtr[0] = 0;
    list = buffer;
    return SCARD_S_SUCCESS;
}

unsigned long waitForChange(SCARDCONTEXT context, unsigned long timeout,
                            KvarselReaderState& state) {
    return kvarsel::callBound<platform::pcsc::getStatusChangeSlot>(
        context, static_cast<DWORD>(timeout), &state, static_cast<DWORD>(1));
}

// Gives back everything a record holds, and the record itself.
void releaseRecord(CardWaitRecord* record) {
    if (record->context != 0)
        kvarsel::callBound<platform::pcsc::releaseContextSlot>(record->context);
    free(record->readerList);
    free(record);
}

void cardWaitThread(void* argument) {
    CardWaitRecord* record = static_cast<CardWaitRecord*>(argument);
    // The record's state stays as prepared; the waits use a copy.
    KvarselReaderState state = record->readerState;
    unsigned long status = waitForChange(record->context, record->timeout, state);
    unsigned long event = state.dwEventState;
    // A removal wait (preset "empty") waits on, without limit, while the
    // card only changes state (goes into use, for instance).
    if (record->readerState.dwEventState & SCARD_STATE_EMPTY) {
        while (status == SCARD_S_SUCCESS && (event & kRemovedOrMute) == 0) {
            state.dwCurrentState = event;
            status = waitForChange(record->context, kInfinite, state);
            event = state.dwEventState;
        }
    }
    if (status == SCARD_S_SUCCESS && record->window != 0)
        platform::sendWindowMessage(record->window, record->message, 0, static_cast<long>(event));
    releaseRecord(record);
    kvarsel::releaseLibraryReference();
}

int startCardWait(SCARDCONTEXT objectContext, unsigned long timeout, unsigned long window,
                  unsigned long message, unsigned long currentState, unsigned long eventPreset) {
    // The thread calls the PC/SC library after this method has returned,
    // perhaps after the object that opened it is gone: it holds a
    // reference of its own, taken before it exists and given back last.
    if (!kvarsel::acquireLibraryReference())
        return -1;
    if (!kvarsel::entryPointBound(platform::pcsc::establishContextSlot) ||
        !kvarsel::entryPointBound(platform::pcsc::getStatusChangeSlot)) {
        kvarsel::releaseLibraryReference();
        return -1;
    }
    CardWaitRecord* record = static_cast<CardWaitRecord*>(calloc(1, sizeof(CardWaitRecord)));
    if (!record) {
        kvarsel::releaseLibraryReference();
        return -1;
    }
    // Without a context of its own the thread could never notify: no thread.
    SCARDCONTEXT threadContext = 0;
    if (kvarsel::callBound<platform::pcsc::establishContextSlot>(
            static_cast<DWORD>(SCARD_SCOPE_USER), nullptr, nullptr, &threadContext) !=
        SCARD_S_SUCCESS) {
        releaseRecord(record);
        kvarsel::releaseLibraryReference();
        return -1;
    }
    record->context = threadContext;
    if (prepareFirstReader(objectContext, currentState, eventPreset, record->readerState,
                           record->readerList) != SCARD_S_SUCCESS) {
        releaseRecord(record);
        kvarsel::releaseLibraryReference();
        return -1;
    }
    record->window = window;
    record->message = message;
    record->timeout = timeout;
    long thread = platform::startDetachedThread(cardWaitThread, record);
    if (thread == -1) {
        releaseRecord(record);
        kvarsel::releaseLibraryReference();
        return -1;
    }
    return static_cast<int>(thread);
}

} // namespace

int CSCAdm::waitForCard(unsigned long timeout, KvarselReaderState*, int) {
    if (context == 0)
        resourceManagerConnect(); // its status shows in the listing below
    KvarselReaderState state;
    char* list;
    unsigned long status =
        prepareFirstReader(context, SCARD_STATE_EMPTY, SCARD_STATE_PRESENT, state, list);
    if (status != SCARD_S_SUCCESS)
        return static_cast<int>(status);
    status = waitForChange(context, timeout, state);
    free(list);
    return static_cast<int>(status);
}

int CSCAdm::waitForCardInsert(unsigned long timeout, unsigned long window, unsigned long message) {
    return startCardWait(context, timeout, window, message, SCARD_STATE_EMPTY, SCARD_STATE_PRESENT);
}

int CSCAdm::waitForCardRemove(unsigned long timeout, unsigned long window, unsigned long message) {
    return startCardWait(context, timeout, window, message, SCARD_STATE_PRESENT, SCARD_STATE_EMPTY);
}
