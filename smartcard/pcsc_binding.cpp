#include "pcsc_binding.h"

#include "Kvarsel/CSCAdm.h"
#include "platform/dynlib.h"

#include <mutex>
#include <set>

namespace kvarsel {
namespace {

struct Binding {
    std::mutex lock;
    platform::LibraryHandle libraryHandle = nullptr;
    PcscEntryPoints table = {};
    // One entry per successful open, keyed by the object that made it.
    std::multiset<const void*> openers;
    unsigned threadReferences = 0;
};

// Never destroyed: a detached notification thread may still give its
// reference back while the process runs its static destructors.
Binding& binding() {
    static Binding* instance = new Binding;
    return *instance;
}

template <class Fn> void bindSlot(Fn& slot, platform::LibraryHandle library, int index) {
    slot = reinterpret_cast<Fn>(
        platform::librarySymbol(library, platform::pcsc::entryPointNames[index]));
}

void bindAll(PcscEntryPoints& table, platform::LibraryHandle library) {
    using namespace platform::pcsc;
    bindSlot(table.establishContext, library, establishContextSlot);
    bindSlot(table.releaseContext, library, releaseContextSlot);
    bindSlot(table.listReaders, library, listReadersSlot);
    bindSlot(table.getStatusChange, library, getStatusChangeSlot);
    bindSlot(table.connect, library, connectSlot);
    bindSlot(table.disconnect, library, disconnectSlot);
    bindSlot(table.beginTransaction, library, beginTransactionSlot);
    bindSlot(table.endTransaction, library, endTransactionSlot);
    bindSlot(table.status, library, statusSlot);
    bindSlot(table.transmit, library, transmitSlot);
}

// With the lock held, after a reference went: once none is left the
// platform has unloaded the library, so nothing may point into it.
void unbindIfUnused(Binding& b) {
    if (b.openers.empty() && b.threadReferences == 0) {
        b.table = PcscEntryPoints{};
        b.libraryHandle = nullptr;
    }
}

} // namespace

PcscEntryPoints pcscEntryPoints() {
    Binding& b = binding();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.table;
}

bool acquireLibraryReference() {
    Binding& b = binding();
    std::lock_guard<std::mutex> guard(b.lock);
    if (!b.libraryHandle)
        return false;
    // A load by name of a loaded library takes a further reference on it.
    platform::LibraryHandle handle = platform::loadLibrary(platform::pcsc::libraryName);
    if (handle != b.libraryHandle) {
        if (handle)
            platform::freeLibrary(handle);
        return false;
    }
    ++b.threadReferences;
    return true;
}

void releaseLibraryReference() {
    Binding& b = binding();
    std::lock_guard<std::mutex> guard(b.lock);
    if (b.threadReferences == 0)
        return;
    --b.threadReferences;
    platform::freeLibrary(b.libraryHandle);
    unbindIfUnused(b);
}

void releaseReferencesOf(const void* object) {
    Binding& b = binding();
    std::lock_guard<std::mutex> guard(b.lock);
    size_t taken = b.openers.erase(object);
    if (taken == 0)
        return;
    for (size_t i = 0; i < taken; ++i)
        platform::freeLibrary(b.libraryHandle);
    unbindIfUnused(b);
}

} // namespace kvarsel

// Binds the table for every object. A failed load leaves the table and the
// handle as they were, so earlier references are still given back.
unsigned long CSCAdm::open() {
    kvarsel::Binding& b = kvarsel::binding();
    std::lock_guard<std::mutex> guard(b.lock);
    platform::LibraryHandle handle = platform::loadLibrary(platform::pcsc::libraryName);
    if (!handle)
        return 0xFFFFFFFFUL;
    b.libraryHandle = handle;
    kvarsel::bindAll(b.table, handle);
    b.openers.insert(this);
    return 0;
}
