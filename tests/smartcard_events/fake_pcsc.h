#pragma once
// An in-memory PC/SC resource manager behind a fake of platform/dynlib.h:
// "loading" the PC/SC library hands out these entry points. Tests script
// the readers, the answers of the status-change waits and of transmit, and
// read back what the library passed.
#include "Kvarsel/CSCAdm.h"

#include <deque>
#include "test_sync.h"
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

struct Pcsc {
    kit_sync::mutex lock;
    kit_sync::condition_variable changed;

    int libraryReferences = 0;

    LONG establishStatus = SCARD_S_SUCCESS;
    SCARDCONTEXT lastContext = 0x1000;
    std::set<SCARDCONTEXT> openContexts;
    int establishCalls = 0;

    // The reader list as the platform returns it: names, each with its NUL,
    // and one more NUL.
    std::string readers = std::string("Reader A\0Reader B\0", 18) + '\0';
    LONG listStatus = SCARD_S_SUCCESS; // of every listing call
    DWORD lengthOnFailure = 0;         // written on a failed listing
    std::string readersAtFill;         // when set: the list grew after the size query
    LONG releaseStatus = SCARD_S_SUCCESS;
    int staleReleases = 0; // releases of a context that is not open
    std::vector<SCARDCONTEXT> listContexts;

    // Answered in order; a wait with none waits (at most 10 s, or its
    // timeout) for one and otherwise times out.
    std::deque<WaitAnswer> answers;
    std::vector<WaitCall> waits;

    LONG transmitStatus = SCARD_S_SUCCESS;
    std::vector<unsigned char> response{0x90, 0x00};
    std::vector<TransmitCall> transmits;

    void answer(LONG status, DWORD eventState);
    // Waits (bounded) until n waits have been made; false on time-out.
    bool waitForWaits(size_t n);
    size_t openContextCount();
};

// Resets the fake to a library that loads, with two readers.
Pcsc& reset();
Pcsc& pcsc();
// When false, loading the PC/SC library fails.
void setLibraryPresent(bool present);

} // namespace fake
