#pragma once
// The in-memory PC/SC of the tests that build the smart-card library's
// sources in: a fake of platform/dynlib.h that "loads" the platform's PC/SC
// library by its name and hands out entry points for every slot of
// platform/pcsc_entry_points.h. Each call is recorded (a line, and for
// waits and transmits the arguments) and answers as the test scripts it:
// a failure per entry point by its name, the reader lists per listing call,
// the answers of the status-change waits. One lock guards it all: the
// library's notification threads call in while the test reads. Tests read
// the fields directly once the calls they look at have returned.
#include "Kvarsel/CSCAdm.h"
#include "platform/pcsc.h"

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

// What a reset restores.
struct Script {
    // The library.
    bool loadable = true;
    std::set<std::string> missingNames; // entry points the library lacks
    int loads = 0;
    int frees = 0;
    int strayFrees = 0;               // frees of a handle not loaded (never taken)
    int callsWhileUnloaded = 0;       // entry points called with no reference held
    std::vector<std::string> lookups; // names asked for, in order

    // One line per entry-point call, e.g. "SCardConnect 4096 Reader A 2 3"
    // (the names without the Windows "A").
    std::vector<std::string> calls;
    // An entry point's status instead of its work, by its name on this
    // platform (see fail()); a release still closes the context.
    std::map<std::string, LONG> failures;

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
    void answer(LONG status, DWORD eventState);
    // Waits (bounded) until n waits have been made; false on time-out.
    bool waitForWaits(size_t n);
    size_t openContextCount();
};

// Restores the script's defaults: a library that loads, with two readers.
// The library references held carry over (objects may outlive a reset).
Pcsc& reset();
Pcsc& pcsc();
// When false, loading the PC/SC library fails.
void setLibraryPresent(bool present);

} // namespace fake
