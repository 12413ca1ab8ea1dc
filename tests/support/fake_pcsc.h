#pragma once
// The in-memory PC/SC of the tests that build the smart-card library's
// sources in: a fake of platform/dynlib.h that "loads" the platform's PC/SC
// library by its name and hands out entry points for every slot of
// platform/pcsc_entry_points.h. Built on the doubles' core
// (pcsc_double_core.h): each call is recorded as a line with its arguments
// (waits and transmits also field by field) and answers as the test
// scripts it: a failure per entry point by its name, the reader lists per
// listing call, the answers of the status-change waits. An entry point
// without a behaviour of its own here records its arguments and answers
// its scripted status (recordedEntryPoint). One lock guards it all: the
// library's notification threads call in while the test reads. Tests read
// the fields directly once the calls they look at have returned.
#include "Kvarsel/CSCAdm.h"
#include "platform/pcsc.h"

#include "pcsc_double_core.h"
#include "test_sync.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct WaitAnswer {
    LONG status;
    DWORD eventState;
};

struct WaitCall {
    SCARDCONTEXT context;
    DWORD timeout;
    std::string reader;
    DWORD currentState;
    int libraryReferences; // references held on the library at the call
};

struct TransmitCall {
    SCARDHANDLE card;
    SCARD_IO_REQUEST sendRecord;
    bool receiveRecordNull;
    std::vector<unsigned char> command;
};

// What a reset restores: the record of calls and the scripted failures
// (calls, failures: pcsc_double::Record), and the following.
struct Script : pcsc_double::Record {
    Script() { lineNames = pcsc_double::pcscLiteNames; } // the same lines on every platform

    // The library.
    bool loadable = true;
    std::set<std::string> missingNames; // entry points the library lacks
    int loads = 0;
    int frees = 0;
    int strayFrees = 0;               // frees of a handle not loaded (never taken)
    int callsWhileUnloaded = 0;       // entry points called with no reference held
    std::vector<std::string> lookups; // names asked for, in order

    // (A scripted failure of a release still closes the context.)

    // Contexts are numbered from 0x1000; releasing one that is not open
    // fails with SCARD_E_INVALID_HANDLE and counts as stale; listing readers
    // on one fails the same way (after any scripted status).
    SCARDCONTEXT nextContext = 0x1000;
    SCARDCONTEXT lastContext = 0; // the last one established
    std::set<SCARDCONTEXT> openContexts;
    int establishCalls = 0;
    int staleReleases = 0;

    // The reader list at each listing call, in turn (names, each with its
    // NUL; the closing NUL is added); the last one stays.
    std::vector<std::string> readerLists{std::string("Reader A\0Reader B\0", 18)};
    std::string readersAtFill;         // when set: the list at every fill call
    std::vector<LONG> listStatuses;    // per listing call, in turn; then failures
    bool writeLengthOnFailure = false; // a failed listing writes lengthOnFailure
    DWORD lengthOnFailure = 0;
    int listCalls = 0;
    std::vector<SCARDCONTEXT> listContexts;

    // Cards are numbered from 0x2000; a failed connect clears the handle,
    // as pcsc-lite does.
    SCARDHANDLE nextCard = 0x2000;

    // Answered in order; a wait with none waits (at most 10 s, or its
    // timeout) for one and otherwise times out.
    std::deque<WaitAnswer> answers;
    std::vector<WaitCall> waits;
    // Run once, inside the next status-change wait, without the lock.
    std::function<void()> duringStatusChange;

    std::vector<unsigned char> response{0x90, 0x00};
    std::vector<TransmitCall> transmits;
};

struct Pcsc : Script {
    kit_sync::mutex lock;
    kit_sync::condition_variable changed;

    int references() const { return loads - frees; }
    // Scripts the entry point of slot to answer status (SCARD_S_SUCCESS:
    // to work again).
    void fail(platform::pcsc::Slot slot, LONG status);
    void fail(const char* name, LONG status);
    void answer(LONG status, DWORD eventState);
    // Waits (bounded) until n waits have been made; false on time-out.
    bool waitForWaits(size_t n);
    size_t openContextCount();
};

// The fake's recording: with its lock, counts a call made while the
// library is not loaded, records the line and returns the scripted status.
struct Recorder {
    static LONG recordCall(platform::pcsc::Slot slot, const std::string& arguments);
};

// The entry point of slot as the fake makes one it has no behaviour for
// (an entry point just added to the list): it records its name and every
// argument and answers its scripted failure, else success.
template <platform::pcsc::Slot slot>
typename platform::pcsc::EntryPoint<slot>::Fn recordedEntryPoint() {
    return &pcsc_double::Recorded<Recorder, slot>::call;
}

// Restores the script's defaults: a library that loads, with two readers.
// The library references held carry over (objects may outlive a reset).
Pcsc& reset();
Pcsc& pcsc();
// When false, loading the PC/SC library fails.
void setLibraryPresent(bool present);

} // namespace fake
