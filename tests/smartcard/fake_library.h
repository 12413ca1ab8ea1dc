#pragma once
// A PC/SC library that exists only in memory: a fake of platform/dynlib.h
// that "loads" it by the platform's library name and hands out entry points
// which record each call and answer as the test scripts them.
#include "platform/pcsc.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fakelib {

struct Library {
    bool loadable = true;
    std::set<std::string> missingNames; // entry points the library lacks
    int loads = 0;
    int frees = 0;
    int strayFrees = 0;               // frees of a handle not loaded (never taken)
    int callsWhileUnloaded = 0;       // entry points called with no reference held
    std::vector<std::string> lookups; // names asked for, in order

    // One line per entry-point call, e.g. "SCardConnect 4096 Reader A 2 3".
    std::vector<std::string> calls;

    LONG establishStatus = SCARD_S_SUCCESS;
    SCARDCONTEXT nextContext = 0x1000;
    LONG releaseStatus = SCARD_S_SUCCESS;
    // The reader list at each listing call, in turn; the last one stays.
    std::vector<std::string> readerLists{std::string("Reader A\0Reader B\0", 18)};
    std::vector<LONG> listStatuses; // per listing call, in turn; then success
    int listCalls = 0;
    LONG connectStatus = SCARD_S_SUCCESS;
    SCARDHANDLE nextCard = 0x2000;
    LONG disconnectStatus = SCARD_S_SUCCESS;
    LONG transactionStatus = SCARD_S_SUCCESS;
    LONG statusStatus = SCARD_S_SUCCESS;
    // Run once, inside the next SCardGetStatusChange call.
    std::function<void()> duringStatusChange;

    int references() const { return loads - frees; }
};

// The one fake library of the process, reset to the defaults above.
Library& library();
void reset();

} // namespace fakelib
