// The card connection: connect, disconnect, state and transactions.
#include "Kvarsel/CSCAdm.h"

#include "pcsc_binding.h"

using kvarsel::noService;

// The preferred protocols come before the share mode here, the reverse of
// the platform's order. The active protocol is not kept: each transmit
// names it again. The handle is taken over only on success: the platform
// may clear its output on failure (pcsc-lite does), which would lose the
// connection that the flag still reports.
int CSCAdm::cardConnect(char* reader, unsigned long preferredProtocols, unsigned long shareMode) {
    kvarsel::PcscEntryPoints pcsc = kvarsel::pcscEntryPoints();
    if (!pcsc.connect)
        return static_cast<int>(noService);
    SCARDHANDLE handle = 0;
    DWORD activeProtocol = 0;
    LONG status =
        pcsc.connect(context, reader, shareMode, preferredProtocols, &handle, &activeProtocol);
    if (status == SCARD_S_SUCCESS) {
        cardHandle = handle;
        cardConnected = 1;
    }
    return static_cast<int>(status);
}

// The card handle keeps its value; a later call on it gets the platform's
// invalid-handle status.
int CSCAdm::cardDisconnect(unsigned long disposition) {
    kvarsel::PcscEntryPoints pcsc = kvarsel::pcscEntryPoints();
    if (!pcsc.disconnect)
        return static_cast<int>(noService);
    LONG status = pcsc.disconnect(cardHandle, disposition);
    if (status == SCARD_S_SUCCESS)
        cardConnected = 0;
    return static_cast<int>(status);
}

// The reader's name goes into a buffer of 256 characters and is dropped; a
// longer name fails with the platform's too-small-buffer status.
int CSCAdm::cardState(unsigned long* state, unsigned long* protocol, unsigned char* atr,
                      unsigned long* atrLength) {
    kvarsel::PcscEntryPoints pcsc = kvarsel::pcscEntryPoints();
    if (!pcsc.status)
        return static_cast<int>(noService);
    char readerName[256];
    DWORD readerNameLength = sizeof readerName;
    return static_cast<int>(
        pcsc.status(cardHandle, readerName, &readerNameLength, state, protocol, atr, atrLength));
}

unsigned long CSCAdm::startTransaction() {
    kvarsel::PcscEntryPoints pcsc = kvarsel::pcscEntryPoints();
    if (!pcsc.beginTransaction)
        return noService;
    return static_cast<unsigned long>(pcsc.beginTransaction(cardHandle));
}

unsigned long CSCAdm::endTransaction(unsigned long disposition) {
    kvarsel::PcscEntryPoints pcsc = kvarsel::pcscEntryPoints();
    if (!pcsc.endTransaction)
        return noService;
    return static_cast<unsigned long>(pcsc.endTransaction(cardHandle, disposition));
}
