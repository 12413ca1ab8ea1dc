#pragma once
// Control of the winscard.dll test double from a test that runs in the same
// process (the double exports these beside the PC/SC entry points).
//
// A scenario is text of key=value entries separated by ';' or line feeds;
// every key is optional:
//   readers=Reader A|Reader B   reader names (empty: no reader attached)
//   card=0                      the reader holding a card at the start
//                               (-1: none)
//   events=300:10,800:20        later states of the first reader: at 300 ms
//                               after the scenario was set it becomes 0x10
//                               (empty), at 800 ms 0x20 (present); states are
//                               hexadecimal SCARD_STATE_* bits
//   events1=...                 the same for the second reader
//   atr=3B8001 81               the card's ATR in hexadecimal (spaces allowed)
//   protocol=2                  the active protocol connect reports (T=1)
//   response=9000               the answer to every command
//   delay=250                   milliseconds each transmit takes
//   fail.SCardConnectA=8010000C the status an entry point returns instead of
//                               working (any entry point's name)
//   cap=30000                   the longest an INFINITE wait lasts before it
//                               fails with SCARD_E_SERVICE_STOPPED
// The environment variable KIT_WINSCARD_SCENARIO gives the scenario at load;
// KIT_WINSCARD_LOG names a file (a Windows path) that gets each call's line.
#include <windows.h>

extern "C" {
// Replaces the scenario, forgets contexts, handles and calls, and restarts
// the clock of the events.
typedef void(WINAPI* KitScenarioFn)(const char* scenario);
// The calls so far, one line each ("SCardConnectA 1 Reader A 2 3"): copies
// up to capacity bytes with a terminating NUL and returns the length the
// whole text needs.
typedef DWORD(WINAPI* KitCallsFn)(char* buffer, DWORD capacity);
// Ends every wait now and from now on with SCARD_E_SERVICE_STOPPED.
typedef void(WINAPI* KitStopServiceFn)(void);
}
