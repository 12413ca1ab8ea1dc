#pragma once
// The PC/SC entry points that the smart-card library binds, in binding
// order: the one list from which the slots, their names on each platform,
// their types, the bound table and the test doubles' tables are made.
// Adding an entry point is one line here (then its method and its test;
// both test doubles export it from this list).
//
// X(member, Windows name, pcsc-lite name): Windows exports the single-byte
// ("A") variant where a call takes text; pcsc-lite names the same operation
// without the suffix.
#define KIT_PCSC_ENTRY_POINTS(X)                                                                   \
    X(establishContext, SCardEstablishContext, SCardEstablishContext)                              \
    X(releaseContext, SCardReleaseContext, SCardReleaseContext)                                    \
    X(listReaders, SCardListReadersA, SCardListReaders)                                            \
    X(getStatusChange, SCardGetStatusChangeA, SCardGetStatusChange)                                \
    X(connect, SCardConnectA, SCardConnect)                                                        \
    X(disconnect, SCardDisconnect, SCardDisconnect)                                                \
    X(beginTransaction, SCardBeginTransaction, SCardBeginTransaction)                              \
    X(endTransaction, SCardEndTransaction, SCardEndTransaction)                                    \
    X(status, SCardStatusA, SCardStatus)                                                           \
    X(transmit, SCardTransmit, SCardTransmit)
