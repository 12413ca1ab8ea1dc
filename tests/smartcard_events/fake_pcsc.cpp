#include "fake_pcsc.h"

#include "platform/dynlib.h"
#include "platform/pcsc.h"

#include <chrono>
#include <cstring>
#include <memory>

namespace fake {

namespace {
// Each test waits for the threads it started, so a reset can free the
// state of the last one.
std::unique_ptr<Pcsc> holder(new Pcsc);
Pcsc* state = holder.get();
bool libraryPresent = true;
int libraryToken;

LONG KIT_PCSC_CALL establishContext(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context) {
    std::lock_guard<kit_sync::mutex> guard(state->lock);
    ++state->establishCalls;
    if (state->establishStatus != SCARD_S_SUCCESS)
        return state->establishStatus;
    *context = ++state->lastContext;
    state->openContexts.insert(*context);
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL releaseContext(SCARDCONTEXT context) {
    std::lock_guard<kit_sync::mutex> guard(state->lock);
    if (state->openContexts.erase(context) == 0) {
        ++state->staleReleases;
        return SCARD_E_INVALID_HANDLE;
    }
    return state->releaseStatus;
}

LONG KIT_PCSC_CALL listReaders(SCARDCONTEXT context, LPCSTR, LPSTR buffer, LPDWORD length) {
    std::lock_guard<kit_sync::mutex> guard(state->lock);
    state->listContexts.push_back(context);
    if (state->listStatus != SCARD_S_SUCCESS) {
        *length = state->lengthOnFailure;
        return state->listStatus;
    }
    if (!state->openContexts.count(context))
        return SCARD_E_INVALID_HANDLE;
    const std::string& list =
        buffer && !state->readersAtFill.empty() ? state->readersAtFill : state->readers;
    if (buffer) {
        if (*length < list.size()) {
            *length = static_cast<DWORD>(list.size());
            return SCARD_E_INSUFFICIENT_BUFFER;
        }
        std::memcpy(buffer, list.data(), list.size());
    }
    *length = static_cast<DWORD>(list.size());
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL getStatusChange(SCARDCONTEXT context, DWORD timeout, KvarselReaderState* readers,
                                   DWORD count) {
    std::unique_lock<kit_sync::mutex> guard(state->lock);
    state->waits.push_back({context, timeout, count == 1 ? readers[0].szReader : "",
                            readers[0].dwCurrentState, state->libraryReferences});
    state->changed.notify_all();
    if (!state->openContexts.count(context))
        return SCARD_E_INVALID_HANDLE;
    auto limit = std::chrono::milliseconds(timeout < 10000 ? timeout : 10000);
    if (!state->changed.wait_for(guard, limit, [] { return !state->answers.empty(); }))
        return SCARD_E_TIMEOUT;
    WaitAnswer a = state->answers.front();
    state->answers.pop_front();
    if (a.status == SCARD_S_SUCCESS)
        readers[0].dwEventState = a.eventState;
    return a.status;
}

LONG KIT_PCSC_CALL transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendRecord,
                            const BYTE* command, DWORD commandLength,
                            SCARD_IO_REQUEST* receiveRecord, BYTE* response,
                            DWORD* responseLength) {
    std::lock_guard<kit_sync::mutex> guard(state->lock);
    state->transmits.push_back({card, *sendRecord, receiveRecord == nullptr,
                                std::vector<unsigned char>(command, command + commandLength)});
    if (state->transmitStatus != SCARD_S_SUCCESS)
        return state->transmitStatus;
    if (*responseLength < state->response.size())
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(response, state->response.data(), state->response.size());
    *responseLength = static_cast<DWORD>(state->response.size());
    return SCARD_S_SUCCESS;
}

struct Entry {
    platform::pcsc::Slot slot;
    void* function;
};
template <platform::pcsc::Slot slot>
Entry entry(typename platform::pcsc::EntryPoint<slot>::Fn function) {
    return {slot, reinterpret_cast<void*>(function)};
}
// The session's other entry points stay unbound: never called here.
const Entry kEntries[] = {
    entry<platform::pcsc::establishContextSlot>(establishContext),
    entry<platform::pcsc::releaseContextSlot>(releaseContext),
    entry<platform::pcsc::listReadersSlot>(listReaders),
    entry<platform::pcsc::getStatusChangeSlot>(getStatusChange),
    entry<platform::pcsc::transmitSlot>(transmit),
};
} // namespace

void Pcsc::answer(LONG status, DWORD eventState) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    answers.push_back({status, eventState});
    changed.notify_all();
}

bool Pcsc::waitForWaits(size_t n) {
    std::unique_lock<kit_sync::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return waits.size() >= n; });
}

size_t Pcsc::openContextCount() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    return openContexts.size();
}

Pcsc& reset() {
    // The library references carry over: objects outlive a reset.
    int references = state->libraryReferences;
    holder.reset(new Pcsc);
    state = holder.get();
    state->libraryReferences = references;
    libraryPresent = true;
    return *state;
}

Pcsc& pcsc() {
    return *state;
}

void setLibraryPresent(bool present) {
    libraryPresent = present;
}

} // namespace fake

namespace platform {

LibraryHandle loadLibrary(const char*) {
    if (!fake::libraryPresent)
        return nullptr;
    std::lock_guard<kit_sync::mutex> guard(fake::state->lock);
    ++fake::state->libraryReferences;
    return &fake::libraryToken;
}

void* librarySymbol(LibraryHandle library, const char* name) {
    if (library != &fake::libraryToken)
        return nullptr;
    for (const auto& e : fake::kEntries)
        if (std::strcmp(platform::pcsc::entryPointNames[e.slot], name) == 0)
            return e.function;
    return nullptr;
}

void freeLibrary(LibraryHandle) {
    std::lock_guard<kit_sync::mutex> guard(fake::state->lock);
    --fake::state->libraryReferences;
}

} // namespace platform
