#pragma once
// The module-wide PC/SC binding shared by every CSCAdm object and every
// card-wait notification thread: the loaded library and its entry points
// (platform/pcsc_entry_points.h). CSCAdm::open binds them; they stay bound while any reference is
// held (an object's successful open, or a notification thread's own
// reference) and are cleared when the last one goes.
//
// Every call into the library goes through callBound, which counts the
// call as under way for its whole duration (an atomic count, no lock). The
// library is never unloaded while a call is under way: when the last
// reference goes during one, the table is cleared at once (later calls get
// SCARD_E_NO_SERVICE) and the last call under way unloads the library as it
// returns.
//
// Plain data with constant initialisation only: no constructor runs when
// the library loads, no destructor at exit, no exceptions.
#include "platform/pcsc.h"

namespace kvarsel {

// What a call returns instead of calling through an empty slot.
inline constexpr unsigned long noService = 0x8010001DUL; // SCARD_E_NO_SERVICE

// Marks a call as under way and returns the slot's entry point (null when
// it is not bound); every enterCall is followed by one leaveCall, which
// unloads the library if its last reference went meanwhile.
void* enterCall(platform::pcsc::Slot slot);
void leaveCall();

// The one way to call the library: calls the slot's entry point with the
// arguments, sets status to its result as the platform's 32-bit word and
// returns true; or, when the slot is not bound, makes no call, sets
// noService and returns false.
template <platform::pcsc::Slot slot, class... Args>
bool callIfBound(unsigned long& status, Args... args) {
    using Fn = typename platform::pcsc::EntryPoint<slot>::Fn;
    Fn entry = reinterpret_cast<Fn>(enterCall(slot));
    // Through DWORD: where LONG is 32 bits and unsigned long 64, a status
    // would otherwise be sign-extended.
    status = entry ? static_cast<unsigned long>(static_cast<DWORD>(entry(args...))) : noService;
    leaveCall();
    return entry != nullptr;
}

// The same, for callers that need only the status.
template <platform::pcsc::Slot slot, class... Args> unsigned long callBound(Args... args) {
    unsigned long status;
    callIfBound<slot>(status, args...);
    return status;
}

// Whether the slot is bound now; stays so while the caller holds a reference.
// A method looks first, so that an unbound entry point answers noService
// before any argument is judged; the call itself still goes through
// callIfBound, which answers the same if the slot was cleared meanwhile.
bool entryPointBound(platform::pcsc::Slot slot);

// A notification thread's reference: keeps the library loaded and the table
// bound until releaseLibraryReference, even after every object is gone.
// Take it on the starting thread before the new thread starts, give it back
// as the thread's last act (or at once if the thread does not start).
// False, with nothing taken, when no library is bound.
bool acquireLibraryReference();
void releaseLibraryReference();

// CSCAdm::open's step: loads the library (a further reference when it is
// loaded already), binds the table for every object and counts the open for
// object. False, with the table and references as they were, when the
// library cannot be loaded (or the open not counted).
bool openLibraryFor(const void* object);

// The destructor's one step: takes the object off the module's table
// (object_registry.h: the context it established is no longer noted) and
// gives back every reference that its successful opens took; an object
// that never opened (a copy, say) gives back nothing.
void releaseObject(const void* object);

// For tests: the table as bound now (all null while nothing is loaded).
// Calls through it are not counted: the caller must hold a reference.
using PcscEntryPoints = platform::pcsc::EntryPoints;
PcscEntryPoints pcscEntryPoints();

} // namespace kvarsel
