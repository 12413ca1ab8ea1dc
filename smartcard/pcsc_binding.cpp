#include "smartcard/pcsc_binding.h"

#include "platform/atomic.h"
#include "platform/dynlib.h"
#include "platform/lock.h"
#include "smartcard/object_registry.h"

namespace kvarsel {
namespace {

using platform::pcsc::slotCount;

// Everything below is plain data, constant-initialised, and never
// destroyed: a detached notification thread may still give its reference
// back while the process runs its exit code.
platform::Lock bindingLock = KIT_LOCK_INITIALIZER;

// Under bindingLock.
platform::LibraryHandle libraryHandle;
unsigned long references; // the openers' opens plus the thread references
unsigned long threadReferences;
// The opens of each object are counted in object_registry.h's table.

// Written under bindingLock, read by the calls without it.
void* volatile slots[slotCount];

// 2 per call under way, plus 1 while the library's last reference is held
// back for the last of them to give up (deferredHandle). The bit is set only
// while calls are under way and cleared by the one whose return empties the
// count, in the same atomic step, so exactly one party unloads.
volatile unsigned long callState;
const unsigned long oneCall = 2, unloadDeferred = 1;
void* volatile deferredHandle;

void bindAll(platform::LibraryHandle library) {
    for (int slot = 0; slot < slotCount; ++slot)
        platform::atomicStorePointer(
            &slots[slot], platform::librarySymbol(library, platform::pcsc::entryPointNames[slot]));
}

// The last reference: a call that enters after the table is cleared sees it
// empty, and one that entered before is counted in callState (both sides
// are sequentially consistent), so it is either never made or it holds the
// library until it returns.
void unloadLast(platform::LibraryHandle handle) {
    for (int slot = 0; slot < slotCount; ++slot)
        platform::atomicStorePointer(&slots[slot], nullptr);
    unsigned long state = platform::atomicLoad(&callState);
    for (;;) {
        // No call under way, or an unload already waits for them (and keeps
        // the library loaded): this reference can go now.
        if (state < oneCall || (state & unloadDeferred)) {
            platform::freeLibrary(handle);
            return;
        }
        platform::atomicStorePointer(&deferredHandle, handle);
        if (platform::atomicCompareExchange(&callState, &state, state | unloadDeferred))
            return;
    }
}

// With the lock held: gives back one reference, the library's last one
// through unloadLast.
void giveBackOne() {
    if (references == 0)
        return;
    if (--references > 0) {
        platform::freeLibrary(libraryHandle);
        return;
    }
    platform::LibraryHandle handle = libraryHandle;
    libraryHandle = nullptr;
    unloadLast(handle);
}

} // namespace

void* enterCall(platform::pcsc::Slot slot) {
    platform::atomicAdd(&callState, oneCall);
    return platform::atomicLoadPointer(&slots[slot]);
}

void leaveCall() {
    unsigned long state = platform::atomicLoad(&callState);
    for (;;) {
        unsigned long next = state - oneCall;
        bool unload = next == unloadDeferred; // the last call under way, an unload waiting
        if (unload)
            next = 0;
        if (platform::atomicCompareExchange(&callState, &state, next)) {
            if (unload)
                platform::freeLibrary(platform::atomicLoadPointer(&deferredHandle));
            return;
        }
    }
}

bool entryPointBound(platform::pcsc::Slot slot) {
    return platform::atomicLoadPointer(&slots[slot]) != nullptr;
}

PcscEntryPoints pcscEntryPoints() {
    using namespace platform::pcsc;
    PcscEntryPoints table;
#define KVARSEL_TABLE_FIELD(member, windowsName, pcscLiteName)                                     \
    table.member = reinterpret_cast<EntryPoint<member##Slot>::Fn>(                                 \
        platform::atomicLoadPointer(&slots[member##Slot]));
    KIT_PCSC_ENTRY_POINTS(KVARSEL_TABLE_FIELD)
#undef KVARSEL_TABLE_FIELD
    return table;
}

bool acquireLibraryReference() {
    platform::acquireLock(bindingLock);
    bool taken = false;
    if (libraryHandle) {
        // A load by name of a loaded library takes a further reference on it.
        platform::LibraryHandle handle = platform::loadLibrary(platform::pcsc::libraryName);
        taken = handle == libraryHandle;
        if (taken) {
            ++threadReferences;
            ++references;
        } else if (handle) {
            platform::freeLibrary(handle);
        }
    }
    platform::releaseLock(bindingLock);
    return taken;
}

void releaseLibraryReference() {
    platform::acquireLock(bindingLock);
    if (threadReferences > 0) {
        --threadReferences;
        giveBackOne();
    }
    platform::releaseLock(bindingLock);
}

bool openLibraryFor(const void* object) {
    platform::acquireLock(bindingLock);
    bool opened = false;
    platform::LibraryHandle handle = platform::loadLibrary(platform::pcsc::libraryName);
    if (handle && countOpenOf(object)) {
        libraryHandle = handle;
        bindAll(handle);
        ++references;
        opened = true;
    } else if (handle) {
        platform::freeLibrary(handle);
    }
    platform::releaseLock(bindingLock);
    return opened;
}

void releaseObject(const void* object) {
    platform::acquireLock(bindingLock);
    for (unsigned long opens = forgetObject(object); opens > 0; --opens)
        giveBackOne();
    platform::releaseLock(bindingLock);
}

} // namespace kvarsel
