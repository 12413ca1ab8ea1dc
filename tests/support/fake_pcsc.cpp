#include "fake_pcsc.h"

#include "listing_answer.h"

#include "platform/dynlib.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace fake {

namespace {

// Never destroyed: a notification thread may call in while the process
// exits.
Pcsc& state = *new Pcsc;
char handleTag; // the library's handle is this object's address

using Guard = std::lock_guard<kit_sync::mutex>;

std::string text(unsigned long value) {
    return std::to_string(value);
}

using namespace platform::pcsc;

// With the lock held: records the call and returns its scripted status.
LONG record(Slot slot, const std::string& arguments) {
    if (state.references() <= 0)
        ++state.callsWhileUnloaded;
    return state.call(slot, arguments);
}

LONG KIT_PCSC_CALL establishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                    LPSCARDCONTEXT context) {
    Guard guard(state.lock);
    LONG status = record(establishContextSlot, " " + text(scope) + (reserved1 ? " set" : " null") +
                                                   (reserved2 ? " set" : " null"));
    ++state.establishCalls;
    *context = 0; // cleared on failure, as pcsc-lite does
    if (status != SCARD_S_SUCCESS)
        return status;
    *context = state.lastContext = state.nextContext++;
    state.openContexts.insert(*context);
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL releaseContext(SCARDCONTEXT context) {
    Guard guard(state.lock);
    LONG status = record(releaseContextSlot, " " + text(context));
    if (state.openContexts.erase(context) == 0) {
        ++state.staleReleases;
        return SCARD_E_INVALID_HANDLE;
    }
    return status;
}

LONG KIT_PCSC_CALL listReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length) {
    Guard guard(state.lock);
    LONG failure =
        record(listReadersSlot, " " + text(context) + (groups ? " groups" : " null") +
                                    (readers ? " buffer " + text(*length) : std::string(" null")));
    state.listContexts.push_back(context);
    size_t call = static_cast<size_t>(state.listCalls++);
    LONG status = call < state.listStatuses.size() ? state.listStatuses[call] : SCARD_S_SUCCESS;
    if (status == SCARD_S_SUCCESS)
        status = failure;
    if (status != SCARD_S_SUCCESS) {
        if (state.writeLengthOnFailure)
            *length = state.lengthOnFailure;
        return status;
    }
    if (!state.openContexts.count(context))
        return SCARD_E_INVALID_HANDLE;
    const std::string& list =
        readers && !state.readersAtFill.empty()
            ? state.readersAtFill
            : state.readerLists[call < state.readerLists.size() ? call
                                                                : state.readerLists.size() - 1];
    return answerListing(list, readers, length);
}

LONG KIT_PCSC_CALL getStatusChange(SCARDCONTEXT context, DWORD timeout, ReaderState* readers,
                                   DWORD count) {
    std::function<void()> hook;
    {
        Guard guard(state.lock);
        record(getStatusChangeSlot, " " + text(context) + " " + text(timeout) + " " + text(count));
        state.waits.push_back({context, timeout, count == 1 ? readers[0].szReader : "",
                               readers[0].dwCurrentState, state.references()});
        state.changed.notify_all();
        hook = std::move(state.duringStatusChange);
        state.duringStatusChange = nullptr;
    }
    if (hook)
        hook(); // it may call in itself
    std::unique_lock<kit_sync::mutex> guard(state.lock);
    if (!state.openContexts.count(context))
        return SCARD_E_INVALID_HANDLE;
    if (LONG status = state.scripted(getStatusChangeSlot)) // as scripted by then
        return status;
    auto limit = std::chrono::milliseconds(timeout < 10000 ? timeout : 10000);
    if (!state.changed.wait_for(guard, limit, [] { return !state.answers.empty(); }))
        return SCARD_E_TIMEOUT;
    WaitAnswer a = state.answers.front();
    state.answers.pop_front();
    if (a.status == SCARD_S_SUCCESS)
        readers[0].dwEventState = a.eventState;
    return a.status;
}

LONG KIT_PCSC_CALL connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                           DWORD preferredProtocols, LPSCARDHANDLE card, LPDWORD activeProtocol) {
    Guard guard(state.lock);
    LONG status = record(connectSlot, " " + text(context) + " " + reader + " " + text(shareMode) +
                                          " " + text(preferredProtocols));
    *card = 0; // as pcsc-lite does, also when the connect fails
    if (status != SCARD_S_SUCCESS)
        return status;
    *card = state.nextCard++;
    *activeProtocol = SCARD_PROTOCOL_T1;
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL disconnect(SCARDHANDLE card, DWORD disposition) {
    Guard guard(state.lock);
    return record(disconnectSlot, " " + text(card) + " " + text(disposition));
}

LONG KIT_PCSC_CALL beginTransaction(SCARDHANDLE card) {
    Guard guard(state.lock);
    return record(beginTransactionSlot, " " + text(card));
}

LONG KIT_PCSC_CALL endTransaction(SCARDHANDLE card, DWORD disposition) {
    Guard guard(state.lock);
    return record(endTransactionSlot, " " + text(card) + " " + text(disposition));
}

LONG KIT_PCSC_CALL status(SCARDHANDLE card, LPSTR name, LPDWORD nameLength, LPDWORD cardState,
                          LPDWORD protocol, LPBYTE atr, LPDWORD atrLength) {
    Guard guard(state.lock);
    if (LONG failure = record(statusSlot, " " + text(card) + " " + text(*nameLength)))
        return failure;
    std::strcpy(name, "Reader A");
    *nameLength = 9;
    *cardState = SCARD_SPECIFIC;
    *protocol = SCARD_PROTOCOL_T1;
    static const unsigned char answer[] = {0x3B, 0x02, 0x14, 0x50};
    if (*atrLength < sizeof answer)
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(atr, answer, sizeof answer);
    *atrLength = sizeof answer;
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendRecord, LPCBYTE command,
                            DWORD commandLength, SCARD_IO_REQUEST* receiveRecord, LPBYTE response,
                            LPDWORD responseLength) {
    Guard guard(state.lock);
    LONG failure = record(transmitSlot, " " + text(card) + " " + text(commandLength));
    state.transmits.push_back({card, *sendRecord, receiveRecord == nullptr,
                               std::vector<unsigned char>(command, command + commandLength)});
    if (failure != SCARD_S_SUCCESS)
        return failure;
    if (*responseLength < state.response.size())
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(response, state.response.data(), state.response.size());
    *responseLength = static_cast<DWORD>(state.response.size());
    return SCARD_S_SUCCESS;
}

// An entry point of the list without a function above: the core's, which
// records its name and arguments and answers its scripted failure.
template <Slot slot> struct Export {
    static void* function() { return reinterpret_cast<void*>(recordedEntryPoint<slot>()); }
};
// Typed here so that a fake whose signature differs from the platform's
// does not compile.
#define FAKE_EXPORT(member)                                                                        \
    template <> struct Export<member##Slot> {                                                      \
        static void* function() {                                                                  \
            EntryPoint<member##Slot>::Fn typed = member;                                           \
            return reinterpret_cast<void*>(typed);                                                 \
        }                                                                                          \
    };
FAKE_EXPORT(establishContext)
FAKE_EXPORT(releaseContext)
FAKE_EXPORT(listReaders)
FAKE_EXPORT(getStatusChange)
FAKE_EXPORT(connect)
FAKE_EXPORT(disconnect)
FAKE_EXPORT(beginTransaction)
FAKE_EXPORT(endTransaction)
FAKE_EXPORT(status)
FAKE_EXPORT(transmit)
#undef FAKE_EXPORT

void* exportNamed(const char* name) {
    void* const bySlot[slotCount] = {
#define FAKE_TABLE_ROW(member, windowsName, pcscLiteName) Export<member##Slot>::function(),
        KIT_PCSC_ENTRY_POINTS(FAKE_TABLE_ROW)
#undef FAKE_TABLE_ROW
    };
    for (int slot = 0; slot < slotCount; ++slot) {
        if (std::strcmp(name, entryPointNames[slot]) == 0)
            return bySlot[slot];
    }
    return nullptr;
}

} // namespace

void Pcsc::fail(platform::pcsc::Slot slot, LONG status) {
    fail(entryPointNames[slot], status);
}

void Pcsc::fail(const char* name, LONG status) {
    Guard guard(lock);
    Record::fail(name, status);
}

LONG Recorder::recordCall(platform::pcsc::Slot slot, const std::string& arguments) {
    Guard guard(state.lock);
    return record(slot, arguments);
}

void Pcsc::answer(LONG status, DWORD eventState) {
    Guard guard(lock);
    answers.push_back({status, eventState});
    changed.notify_all();
}

bool Pcsc::waitForWaits(size_t n) {
    std::unique_lock<kit_sync::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return waits.size() >= n; });
}

size_t Pcsc::openContextCount() {
    Guard guard(lock);
    return openContexts.size();
}

Pcsc& reset() {
    Guard guard(state.lock);
    int references = state.references();
    static_cast<Script&>(state) = Script{};
    state.loads = references;
    return state;
}

Pcsc& pcsc() {
    return state;
}

void setLibraryPresent(bool present) {
    Guard guard(state.lock);
    state.loadable = present;
}

} // namespace fake

namespace platform {

LibraryHandle loadLibrary(const char* name) {
    fake::Guard guard(fake::state.lock);
    if (!fake::state.loadable || std::strcmp(name, pcsc::libraryName) != 0)
        return nullptr;
    ++fake::state.loads;
    return &fake::handleTag;
}

void* librarySymbol(LibraryHandle library, const char* name) {
    fake::Guard guard(fake::state.lock);
    fake::state.lookups.push_back(name);
    if (library != &fake::handleTag || fake::state.references() <= 0 ||
        fake::state.missingNames.count(name))
        return nullptr;
    return fake::exportNamed(name);
}

void freeLibrary(LibraryHandle library) {
    fake::Guard guard(fake::state.lock);
    if (library == &fake::handleTag && fake::state.references() > 0)
        ++fake::state.frees;
    else
        ++fake::state.strayFrees;
}

} // namespace platform
