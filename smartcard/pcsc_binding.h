#pragma once
// The module-wide PC/SC binding shared by every CSCAdm object and every
// card-wait notification thread: the loaded library and its ten entry
// points. CSCAdm::open binds them; they stay bound while any reference is
// held (an object's successful open, or a notification thread's own
// reference) and are cleared when the last one goes, so a stale pointer
// into an unloaded library is never called.
#include "platform/pcsc.h"

namespace kvarsel {

// The entry points in slot order; a slot is null when the library lacks the
// name or is not loaded. A method must not call through a null slot.
struct PcscEntryPoints {
    platform::pcsc::EstablishContextFn establishContext;
    platform::pcsc::ReleaseContextFn releaseContext;
    platform::pcsc::ListReadersFn listReaders;
    platform::pcsc::GetStatusChangeFn getStatusChange;
    platform::pcsc::ConnectFn connect;
    platform::pcsc::DisconnectFn disconnect;
    platform::pcsc::BeginTransactionFn beginTransaction;
    platform::pcsc::EndTransactionFn endTransaction;
    platform::pcsc::StatusFn status;
    platform::pcsc::TransmitFn transmit;
};

// What a method returns instead of calling through an empty slot.
inline constexpr unsigned long noService = 0x8010001DUL; // SCARD_E_NO_SERVICE

// A copy of the table as bound now (all null while nothing is loaded).
PcscEntryPoints pcscEntryPoints();

// A notification thread's reference: keeps the library loaded and the table
// bound until releaseLibraryReference, even after every object is gone.
// Take it on the starting thread before the new thread starts, give it back
// as the thread's last act (or at once if the thread does not start).
// False, with nothing taken, when no library is bound.
bool acquireLibraryReference();
void releaseLibraryReference();

// The destructor's step: gives back every reference that this object's
// successful opens took; an object that never opened (a copy, say) gives
// back nothing.
void releaseReferencesOf(const void* object);

} // namespace kvarsel
