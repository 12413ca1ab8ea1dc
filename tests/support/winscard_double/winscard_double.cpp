// A winscard.dll of our own for Windows tests under Wine: every PC/SC entry
// point of platform/pcsc_entry_points.h, exported from that list, over a
// scripted set of readers and one card, recording every call through the
// doubles' core (pcsc_double_core.h). See winscard_double.h for the
// scenario.
#include "winscard_double.h"

#include "listing_answer.h"
#include "pcsc_double_core.h"
#include "test_sync.h"

#include "platform/pcsc.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

struct Change {
    long at; // milliseconds after the scenario was set
    DWORD state;
};

struct Reader {
    std::string name;
    DWORD initial = SCARD_STATE_EMPTY;
    std::vector<Change> changes;
};

struct Scenario {
    std::vector<Reader> readers;
    Bytes atr{0x3B, 0x80, 0x01, 0x81};
    DWORD protocol = SCARD_PROTOCOL_T1;
    Bytes response{0x90, 0x00};
    long delay = 0;
    long cap = 30000;
    std::map<std::string, LONG> failures;
};

struct State {
    kit_sync::mutex lock;
    kit_sync::condition_variable changed;
    bool loaded = false;
    Scenario scenario;
    Clock::time_point start = Clock::now();
    bool stopped = false;
    SCARDCONTEXT nextContext = 1;
    std::set<SCARDCONTEXT> contexts;
    SCARDHANDLE nextCard = 0x100;
    std::map<SCARDHANDLE, size_t> cards; // handle -> reader index
    pcsc_double::Record record;          // the calls, the failures by name
};

State& state() {
    static State* s = new State; // never destroyed: waits may outlive the process's statics
    return *s;
}

Bytes parseHex(const std::string& text) {
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(
            static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

std::vector<std::string> split(const std::string& text, const char* separators) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

Scenario parseScenario(const char* text) {
    Scenario s;
    std::vector<std::string> names{"Reader A", "Reader B"};
    long card = 0;
    std::map<size_t, std::vector<Change>> events;
    for (const std::string& entry : split(text ? text : "", ";\n")) {
        size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
        if (key == "readers")
            names = value.empty() ? std::vector<std::string>{} : split(value, "|");
        else if (key == "card")
            card = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "events" || key == "events1") {
            size_t reader = key == "events" ? 0 : 1;
            for (const std::string& change : split(value, ",")) {
                size_t colon = change.find(':');
                if (colon != std::string::npos)
                    events[reader].push_back({std::strtol(change.c_str(), nullptr, 10),
                                              static_cast<DWORD>(std::strtoul(
                                                  change.c_str() + colon + 1, nullptr, 16))});
            }
        } else if (key == "atr")
            s.atr = parseHex(value);
        else if (key == "protocol")
            s.protocol = std::strtoul(value.c_str(), nullptr, 10);
        else if (key == "response")
            s.response = parseHex(value);
        else if (key == "delay")
            s.delay = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "cap")
            s.cap = std::strtol(value.c_str(), nullptr, 10);
        else if (key.compare(0, 5, "fail.") == 0)
            s.failures[key.substr(5)] = static_cast<LONG>(std::strtoul(value.c_str(), nullptr, 16));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        Reader r;
        r.name = names[i];
        r.initial = static_cast<long>(i) == card ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY;
        r.changes = events[i];
        s.readers.push_back(r);
    }
    return s;
}

// With the lock held: the scenario of text, with a fresh record of calls
// and the clock of the events started.
void begin(State& s, const char* text) {
    s.loaded = true;
    s.scenario = parseScenario(text);
    s.record.reset();
    s.record.failures = s.scenario.failures;
    s.start = Clock::now();
}

// With the lock held: loads the scenario of the environment once.
State& loaded() {
    State& s = state();
    if (!s.loaded)
        begin(s, std::getenv("KIT_WINSCARD_SCENARIO"));
    return s;
}

long elapsed(const State& s) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.start).count());
}

DWORD readerState(const Reader& r, long now) {
    DWORD current = r.initial;
    for (const Change& c : r.changes) {
        if (c.at <= now)
            current = c.state;
    }
    return current;
}

// The time of the reader's next change after now, or -1.
long nextChange(const Reader& r, long now) {
    long next = -1;
    for (const Change& c : r.changes) {
        if (c.at > now && (next < 0 || c.at < next))
            next = c.at;
    }
    return next;
}

const Reader* findReader(const State& s, const char* name, size_t* index = nullptr) {
    for (size_t i = 0; name && i < s.scenario.readers.size(); ++i) {
        if (s.scenario.readers[i].name == name) {
            if (index)
                *index = i;
            return &s.scenario.readers[i];
        }
    }
    return nullptr;
}

std::string number(unsigned long value) {
    return std::to_string(value);
}

using namespace platform::pcsc;

// With the lock held: loads the scenario, records the call (the entry
// point's name, then the arguments), appends its line to the log file if
// one is named, and returns its scripted failure or success.
LONG recordLocked(State& s, Slot slot, const std::string& arguments) {
    loaded();
    LONG status = s.record.call(slot, arguments);
    if (const char* path = std::getenv("KIT_WINSCARD_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", s.record.calls.back().c_str());
            std::fclose(f);
        }
    }
    return status;
}

struct Recorder {
    static LONG recordCall(Slot slot, const std::string& arguments) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        return recordLocked(s, slot, arguments);
    }
};

// What an entry point does. One without a behaviour of its own below is
// the core's: it records its call with its arguments ("SCardCancel 1")
// and answers its scripted failure or success, so that an entry point
// added to the list is exported at once.
template <Slot slot> struct Entry : pcsc_double::Recorded<Recorder, slot> {};

template <> struct Entry<establishContextSlot> {
    static LONG call(DWORD scope, LPCVOID, LPCVOID, LPSCARDCONTEXT context) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status = recordLocked(s, establishContextSlot, " " + number(scope)))
            return status;
        *context = s.nextContext++;
        s.contexts.insert(*context);
        return SCARD_S_SUCCESS;
    }
};

template <> struct Entry<releaseContextSlot> {
    static LONG call(SCARDCONTEXT context) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status = recordLocked(s, releaseContextSlot, " " + number(context)))
            return status;
        if (!s.contexts.erase(context))
            return SCARD_E_INVALID_HANDLE;
        s.changed.notify_all();
        return SCARD_S_SUCCESS;
    }
};

template <> struct Entry<listReadersSlot> {
    static LONG call(SCARDCONTEXT context, LPCSTR, LPSTR readers, LPDWORD length) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status =
                recordLocked(s, listReadersSlot,
                             " " + number(context) +
                                 (readers ? " buffer " + number(*length) : std::string(" null"))))
            return status;
        if (!s.contexts.count(context))
            return SCARD_E_INVALID_HANDLE;
        if (s.scenario.readers.empty())
            return SCARD_E_NO_READERS_AVAILABLE;
        std::string list;
        for (const Reader& r : s.scenario.readers)
            list += r.name + '\0';
        return fake::answerListing(list, readers, length);
    }
};

// Returns when a reader's state differs from the caller's current state,
// as the platform does; waits for the scenario's next change otherwise.
template <> struct Entry<getStatusChangeSlot> {
    static LONG call(SCARDCONTEXT context, DWORD timeout, LPSCARD_READERSTATEA states,
                     DWORD count) {
        State& s = state();
        std::unique_lock<kit_sync::mutex> guard(s.lock);
        std::ostringstream line;
        line << " " << context << " " << timeout << " " << count;
        for (DWORD i = 0; i < count; ++i)
            line << " " << (states[i].szReader ? states[i].szReader : "(null)") << ":" << std::hex
                 << states[i].dwCurrentState << std::dec;
        if (LONG status = recordLocked(s, getStatusChangeSlot, line.str()))
            return status;
        long limit = timeout == INFINITE ? s.scenario.cap : static_cast<long>(timeout);
        long deadline = elapsed(s) + limit;
        for (;;) {
            if (s.stopped)
                return SCARD_E_SERVICE_STOPPED;
            if (!s.contexts.count(context))
                return SCARD_E_INVALID_HANDLE;
            long now = elapsed(s);
            bool differs = false;
            long next = -1;
            for (DWORD i = 0; i < count; ++i) {
                const Reader* r = findReader(s, states[i].szReader);
                if (!r)
                    return SCARD_E_UNKNOWN_READER;
                DWORD actual = readerState(*r, now);
                DWORD current =
                    states[i].dwCurrentState & 0xFFFF & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
                states[i].dwEventState = actual;
                states[i].cbAtr = 0;
                if (actual & SCARD_STATE_PRESENT) {
                    states[i].cbAtr = static_cast<DWORD>(s.scenario.atr.size());
                    std::memcpy(states[i].rgbAtr, s.scenario.atr.data(), s.scenario.atr.size());
                }
                if (current != actual) {
                    states[i].dwEventState |= SCARD_STATE_CHANGED;
                    differs = true;
                }
                long change = nextChange(*r, now);
                if (change >= 0 && (next < 0 || change < next))
                    next = change;
            }
            if (differs)
                return SCARD_S_SUCCESS;
            if (now >= deadline)
                return timeout == INFINITE ? SCARD_E_SERVICE_STOPPED : SCARD_E_TIMEOUT;
            long until = next >= 0 && next < deadline ? next : deadline;
            s.changed.wait_for(guard, std::chrono::milliseconds(until - now));
        }
    }
};

template <> struct Entry<connectSlot> {
    static LONG call(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode, DWORD preferredProtocols,
                     LPSCARDHANDLE card, LPDWORD activeProtocol) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status =
                recordLocked(s, connectSlot,
                             " " + number(context) + " " + (reader ? reader : "(null)") + " " +
                                 number(shareMode) + " " + number(preferredProtocols)))
            return status;
        if (!s.contexts.count(context))
            return SCARD_E_INVALID_HANDLE;
        size_t index = 0;
        const Reader* r = findReader(s, reader, &index);
        if (!r)
            return SCARD_E_UNKNOWN_READER;
        if (!(readerState(*r, elapsed(s)) & SCARD_STATE_PRESENT))
            return SCARD_E_NO_SMARTCARD;
        if (!(preferredProtocols & s.scenario.protocol))
            return SCARD_E_PROTO_MISMATCH;
        *card = s.nextCard++;
        s.cards[*card] = index;
        *activeProtocol = s.scenario.protocol;
        return SCARD_S_SUCCESS;
    }
};

template <> struct Entry<disconnectSlot> {
    static LONG call(SCARDHANDLE card, DWORD disposition) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status =
                recordLocked(s, disconnectSlot, " " + number(card) + " " + number(disposition)))
            return status;
        return s.cards.erase(card) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
    }
};

template <> struct Entry<beginTransactionSlot> {
    static LONG call(SCARDHANDLE card) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status = recordLocked(s, beginTransactionSlot, " " + number(card)))
            return status;
        return s.cards.count(card) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
    }
};

template <> struct Entry<endTransactionSlot> {
    static LONG call(SCARDHANDLE card, DWORD disposition) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status =
                recordLocked(s, endTransactionSlot, " " + number(card) + " " + number(disposition)))
            return status;
        return s.cards.count(card) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
    }
};

template <> struct Entry<statusSlot> {
    static LONG call(SCARDHANDLE card, LPSTR name, LPDWORD nameLength, LPDWORD cardState,
                     LPDWORD protocol, LPBYTE atr, LPDWORD atrLength) {
        State& s = state();
        std::lock_guard<kit_sync::mutex> guard(s.lock);
        if (LONG status = recordLocked(s, statusSlot,
                                       " " + number(card) + " " +
                                           (nameLength ? number(*nameLength) : "null")))
            return status;
        auto c = s.cards.find(card);
        if (c == s.cards.end())
            return SCARD_E_INVALID_HANDLE;
        const Reader& r = s.scenario.readers[c->second];
        if (!(readerState(r, elapsed(s)) & SCARD_STATE_PRESENT))
            return SCARD_W_REMOVED_CARD;
        DWORD needed = static_cast<DWORD>(r.name.size() + 2);
        if (name && nameLength && *nameLength < needed)
            return SCARD_E_INSUFFICIENT_BUFFER;
        if (atr && atrLength && *atrLength < s.scenario.atr.size())
            return SCARD_E_INSUFFICIENT_BUFFER;
        if (name && nameLength)
            std::memcpy(name, (r.name + '\0').c_str(), needed);
        if (nameLength)
            *nameLength = needed;
        if (cardState)
            *cardState = SCARD_SPECIFIC;
        if (protocol)
            *protocol = s.scenario.protocol;
        if (atr && atrLength)
            std::memcpy(atr, s.scenario.atr.data(), s.scenario.atr.size());
        if (atrLength)
            *atrLength = static_cast<DWORD>(s.scenario.atr.size());
        return SCARD_S_SUCCESS;
    }
};

template <> struct Entry<transmitSlot> {
    static LONG call(SCARDHANDLE card, LPCSCARD_IO_REQUEST sendRecord, LPCBYTE send,
                     DWORD sendLength, LPSCARD_IO_REQUEST receiveRecord, LPBYTE receive,
                     LPDWORD receiveLength) {
        State& s = state();
        std::unique_lock<kit_sync::mutex> guard(s.lock);
        std::ostringstream line;
        line << " " << card << " "
             << (sendRecord ? number(sendRecord->dwProtocol) + "/" + number(sendRecord->cbPciLength)
                            : std::string("null"))
             << (receiveRecord ? " record " : " null ") << std::hex;
        for (DWORD i = 0; i < sendLength; ++i)
            line << (send[i] < 16 ? "0" : "") << static_cast<int>(send[i]);
        if (LONG status = recordLocked(s, transmitSlot, line.str()))
            return status;
        if (!s.cards.count(card))
            return SCARD_E_INVALID_HANDLE;
        if (s.scenario.delay > 0)
            s.changed.wait_for(guard, std::chrono::milliseconds(s.scenario.delay),
                               [&] { return s.stopped; });
        const Bytes& response = s.scenario.response;
        if (*receiveLength < response.size())
            return SCARD_E_INSUFFICIENT_BUFFER;
        std::memcpy(receive, response.data(), response.size());
        *receiveLength = static_cast<DWORD>(response.size());
        return SCARD_S_SUCCESS;
    }
};

// The exported function of a slot: its platform type, calling Entry.
template <Slot slot, class Fn = typename EntryPoint<slot>::Fn> struct Export;
template <Slot slot, class... Args> struct Export<slot, LONG(WINAPI*)(Args...)> {
    static LONG WINAPI call(Args... args) { return Entry<slot>::call(args...); }
};

} // namespace

// Each entry point of the list is exported under its Windows name as a jump
// through kitDouble<name>, which holds its Export::call: C++ cannot define
// a function named by the list without spelling its parameters. The jump
// leaves the caller's stack as it is, so Export::call (WINAPI) takes the
// arguments and pops them; 32-bit Windows gives C names a leading '_'.
#define KIT_DOUBLE_TARGET(member, windowsName, pcscLiteName)                                       \
    extern "C" const EntryPoint<member##Slot>::Fn kitDouble##windowsName =                         \
        &Export<member##Slot>::call;
KIT_PCSC_ENTRY_POINTS(KIT_DOUBLE_TARGET)
#undef KIT_DOUBLE_TARGET

#define KIT_DOUBLE_THUNK(member, windowsName, pcscLiteName)                                        \
    ".section .drectve\n.ascii \" -export:" #windowsName "\"\n"                                    \
    ".text\n.globl _" #windowsName "\n_" #windowsName ":\n\tjmp *_kitDouble" #windowsName "\n"
asm(KIT_PCSC_ENTRY_POINTS(KIT_DOUBLE_THUNK));
#undef KIT_DOUBLE_THUNK

extern "C" {

__declspec(dllexport) void WINAPI kitScenario(const char* text) {
    State& s = state();
    std::lock_guard<kit_sync::mutex> guard(s.lock);
    begin(s, text);
    s.stopped = false;
    s.contexts.clear();
    s.cards.clear();
    s.nextContext = 1;
    s.nextCard = 0x100;
    s.changed.notify_all();
}

__declspec(dllexport) DWORD WINAPI kitCalls(char* buffer, DWORD capacity) {
    State& s = state();
    std::lock_guard<kit_sync::mutex> guard(s.lock);
    std::string text;
    for (const std::string& line : s.record.calls)
        text += line + "\n";
    if (buffer && capacity > 0) {
        size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<DWORD>(text.size() + 1);
}

__declspec(dllexport) void WINAPI kitStopService(void) {
    State& s = state();
    std::lock_guard<kit_sync::mutex> guard(s.lock);
    s.stopped = true;
    s.changed.notify_all();
}

} // extern "C"
