#include "fake_library.h"

#include "platform/dynlib.h"

#include <cstring>
#include <string>
#include <utility>

namespace fakelib {

namespace {

Library current;
char handleTag; // the fake library's handle is this object's address

std::string text(unsigned long value) {
    return std::to_string(value);
}

void record(const std::string& line) {
    current.calls.push_back(line);
    if (current.references() <= 0)
        ++current.callsWhileUnloaded;
}

LONG KIT_PCSC_CALL establishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                    LPSCARDCONTEXT context) {
    record("SCardEstablishContext " + text(scope) + (reserved1 ? " set" : " null") +
           (reserved2 ? " set" : " null"));
    // Cleared on failure, as pcsc-lite does.
    *context = current.establishStatus == SCARD_S_SUCCESS ? current.nextContext++ : 0;
    return current.establishStatus;
}

LONG KIT_PCSC_CALL releaseContext(SCARDCONTEXT context) {
    record("SCardReleaseContext " + text(context));
    return current.releaseStatus;
}

LONG KIT_PCSC_CALL listReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length) {
    record("SCardListReaders " + text(context) + (groups ? " groups" : " null") +
           (readers ? " buffer " + text(*length) : std::string(" null")));
    size_t call = static_cast<size_t>(current.listCalls++);
    if (call < current.listStatuses.size() && current.listStatuses[call] != SCARD_S_SUCCESS)
        return current.listStatuses[call];
    const std::string& list =
        current
            .readerLists[call < current.readerLists.size() ? call : current.readerLists.size() - 1];
    DWORD needed = static_cast<DWORD>(list.size() + 1);
    if (readers && *length < needed) {
        *length = needed;
        return SCARD_E_INSUFFICIENT_BUFFER;
    }
    if (readers)
        std::memcpy(readers, list.c_str(), needed);
    *length = needed;
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL getStatusChange(SCARDCONTEXT context, DWORD timeout,
                                   platform::pcsc::ReaderState*, DWORD count) {
    record("SCardGetStatusChange " + text(context) + " " + text(timeout) + " " + text(count));
    if (current.duringStatusChange) {
        std::function<void()> hook = std::move(current.duringStatusChange);
        current.duringStatusChange = nullptr;
        hook();
    }
    return SCARD_E_TIMEOUT;
}

LONG KIT_PCSC_CALL connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                           DWORD preferredProtocols, LPSCARDHANDLE card, LPDWORD activeProtocol) {
    record("SCardConnect " + text(context) + " " + reader + " " + text(shareMode) + " " +
           text(preferredProtocols));
    *card = 0; // as pcsc-lite does, also when the connect fails
    if (current.connectStatus != SCARD_S_SUCCESS)
        return current.connectStatus;
    *card = current.nextCard++;
    *activeProtocol = SCARD_PROTOCOL_T1;
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL disconnect(SCARDHANDLE card, DWORD disposition) {
    record("SCardDisconnect " + text(card) + " " + text(disposition));
    return current.disconnectStatus;
}

LONG KIT_PCSC_CALL beginTransaction(SCARDHANDLE card) {
    record("SCardBeginTransaction " + text(card));
    return current.transactionStatus;
}

LONG KIT_PCSC_CALL endTransaction(SCARDHANDLE card, DWORD disposition) {
    record("SCardEndTransaction " + text(card) + " " + text(disposition));
    return current.transactionStatus;
}

LONG KIT_PCSC_CALL status(SCARDHANDLE card, LPSTR name, LPDWORD nameLength, LPDWORD state,
                          LPDWORD protocol, LPBYTE atr, LPDWORD atrLength) {
    record("SCardStatus " + text(card) + " " + text(*nameLength));
    if (current.statusStatus != SCARD_S_SUCCESS)
        return current.statusStatus;
    std::strcpy(name, "Reader A");
    *nameLength = 9;
    *state = SCARD_SPECIFIC;
    *protocol = SCARD_PROTOCOL_T1;
    static const unsigned char answer[] = {0x3B, 0x02, 0x14, 0x50};
    if (*atrLength < sizeof answer)
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(atr, answer, sizeof answer);
    *atrLength = sizeof answer;
    return SCARD_S_SUCCESS;
}

LONG KIT_PCSC_CALL transmit(SCARDHANDLE card, const SCARD_IO_REQUEST*, LPCBYTE, DWORD length,
                            SCARD_IO_REQUEST*, LPBYTE, LPDWORD receiveLength) {
    record("SCardTransmit " + text(card) + " " + text(length));
    *receiveLength = 0;
    return SCARD_S_SUCCESS;
}

// An entry point of the list without a function above: records its name
// and succeeds.
template <platform::pcsc::Slot slot, class Fn> struct Unscripted;
template <platform::pcsc::Slot slot, class... Args>
struct Unscripted<slot, LONG(KIT_PCSC_CALL*)(Args...)> {
    static LONG KIT_PCSC_CALL call(Args...) {
        record(platform::pcsc::entryPointNames[slot]);
        return SCARD_S_SUCCESS;
    }
};
template <platform::pcsc::Slot slot> struct Export {
    static void* function() {
        return reinterpret_cast<void*>(
            &Unscripted<slot, typename platform::pcsc::EntryPoint<slot>::Fn>::call);
    }
};
// Typed here so that a fake whose signature differs from the platform's
// does not compile.
#define FAKE_EXPORT(member)                                                                        \
    template <> struct Export<platform::pcsc::member##Slot> {                                      \
        static void* function() {                                                                  \
            platform::pcsc::EntryPoint<platform::pcsc::member##Slot>::Fn typed = fakelib::member;  \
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
    using namespace platform::pcsc;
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

Library& library() {
    return current;
}

void reset() {
    current = Library{};
}

} // namespace fakelib

namespace platform {

LibraryHandle loadLibrary(const char* name) {
    fakelib::Library& lib = fakelib::library();
    if (!lib.loadable || std::strcmp(name, pcsc::libraryName) != 0)
        return nullptr;
    ++lib.loads;
    return &fakelib::handleTag;
}

void* librarySymbol(LibraryHandle library, const char* name) {
    fakelib::Library& lib = fakelib::library();
    lib.lookups.push_back(name);
    if (library != &fakelib::handleTag || lib.references() <= 0 || lib.missingNames.count(name))
        return nullptr;
    return fakelib::exportNamed(name);
}

void freeLibrary(LibraryHandle library) {
    fakelib::Library& lib = fakelib::library();
    if (library == &fakelib::handleTag && lib.references() > 0)
        ++lib.frees;
    else
        ++lib.strayFrees;
}

} // namespace platform
