// The card connection: connect, disconnect, state and transactions.
#include "Kvarsel/CSCAdm.h"

#include "smartcard/dword_copy.h"
#include "smartcard/pcsc_binding.h"

// The preferred protocols come before the share mode here, the reverse of
// the platform's order. The active protocol is not kept: each transmit
// names it again. The handle is taken over only on success: the platform
// may clear its output on failure (pcsc-lite does), which would lose the
// connection that the flag still reports.
int CSCAdm::cardConnect(char* reader, unsigned long preferredProtocols, unsigned long shareMode) {
    SCARDHANDLE handle = 0;
    DWORD activeProtocol = 0;
    unsigned long status = kvarsel::callBound<platform::pcsc::connectSlot>(
        context, reader, shareMode, preferredProtocols, &handle, &activeProtocol);
    if (status == SCARD_S_SUCCESS) {
        cardHandle = handle;
        cardConnected = 1;
    }
    return static_cast<int>(status);
}

// The card handle keeps its value; a later call on it gets the platform's
// invalid-handle status.
int CSCAdm::cardDisconnect(unsigned long disposition) {
    unsigned long status =
        kvarsel::callBound<platform::pcsc::disconnectSlot>(cardHandle, disposition);
    if (status == SCARD_S_SUCCESS)
        cardConnected = 0;
    return static_cast<int>(status);
}

// The reader's name goes into a buffer of 256 characters and is dropped; a
// longer name fails with the platform's too-small-buffer status. An ATR
// length of (unsigned long)-1 would make the platform allocate the ATR and
// write the block's address into atr (SCARD_AUTOALLOCATE): refused.
int CSCAdm::cardState(unsigned long* state, unsigned long* protocol, unsigned char* atr,
                      unsigned long* atrLength) {
    if (!kvarsel::entryPointBound(platform::pcsc::statusSlot))
        return static_cast<int>(kvarsel::noService);
    if (atrLength && *atrLength == static_cast<unsigned long>(-1))
        return static_cast<int>(SCARD_E_INVALID_PARAMETER);
    char readerName[256];
    DWORD readerNameLength = sizeof readerName;
    kvarsel::DwordCopy stateWord(state), protocolWord(protocol), atrLengthWord(atrLength);
    return static_cast<int>(kvarsel::callBound<platform::pcsc::statusSlot>(
        cardHandle, readerName, &readerNameLength, stateWord.pointer(), protocolWord.pointer(), atr,
        atrLengthWord.pointer()));
}

unsigned long CSCAdm::startTransaction() {
    return kvarsel::callBound<platform::pcsc::beginTransactionSlot>(cardHandle);
}

unsigned long CSCAdm::endTransaction(unsigned long disposition) {
    return kvarsel::callBound<platform::pcsc::endTransactionSlot>(cardHandle, disposition);
}
