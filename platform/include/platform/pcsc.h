#pragma once
// The platform's PC/SC client library as the smart-card library binds it at
// run time: its file name, the names of the ten entry points it looks up,
// and their types, taken from the platform's own declarations. Windows
// exports single-byte ("A") variants with WINAPI signatures; pcsc-lite has
// the same operations without the suffix, with DWORD and LONG as unsigned
// long and long.
#if defined(_WIN32)
#include <windows.h>
#include <winscard.h>
#else
#include <PCSC/winscard.h>
#endif

namespace platform::pcsc {

#if defined(_WIN32)
// The calling convention of the entry points, for code that defines some.
#define KIT_PCSC_CALL WINAPI
inline constexpr const char* libraryName = "winscard.dll";
using ReaderState = SCARD_READERSTATEA;
using ListReadersFn = decltype(&SCardListReadersA);
using GetStatusChangeFn = decltype(&SCardGetStatusChangeA);
using ConnectFn = decltype(&SCardConnectA);
using StatusFn = decltype(&SCardStatusA);
#else
#define KIT_PCSC_CALL
inline constexpr const char* libraryName = "libpcsclite.so.1";
using ReaderState = SCARD_READERSTATE;
using ListReadersFn = decltype(&SCardListReaders);
using GetStatusChangeFn = decltype(&SCardGetStatusChange);
using ConnectFn = decltype(&SCardConnect);
using StatusFn = decltype(&SCardStatus);
#endif
using EstablishContextFn = decltype(&SCardEstablishContext);
using ReleaseContextFn = decltype(&SCardReleaseContext);
using DisconnectFn = decltype(&SCardDisconnect);
using BeginTransactionFn = decltype(&SCardBeginTransaction);
using EndTransactionFn = decltype(&SCardEndTransaction);
using TransmitFn = decltype(&SCardTransmit);

// The ten entry points in binding order.
enum Slot {
    establishContextSlot,
    releaseContextSlot,
    listReadersSlot,
    getStatusChangeSlot,
    connectSlot,
    disconnectSlot,
    beginTransactionSlot,
    endTransactionSlot,
    statusSlot,
    transmitSlot,
    slotCount
};

// Entry-point names, in slot order.
inline constexpr const char* entryPointNames[slotCount] = {
#if defined(_WIN32)
    "SCardEstablishContext", "SCardReleaseContext", "SCardListReadersA",
    "SCardGetStatusChangeA", "SCardConnectA",       "SCardDisconnect",
    "SCardBeginTransaction", "SCardEndTransaction", "SCardStatusA",
    "SCardTransmit",
#else
    "SCardEstablishContext", "SCardReleaseContext", "SCardListReaders",      "SCardGetStatusChange",
    "SCardConnect",          "SCardDisconnect",     "SCardBeginTransaction", "SCardEndTransaction",
    "SCardStatus",           "SCardTransmit",
#endif
};

} // namespace platform::pcsc
