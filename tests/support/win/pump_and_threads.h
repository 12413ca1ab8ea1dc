#pragma once
// For Windows test hosts that own a window: pumping its messages with a
// bound, and counting the process's threads (a notification thread that
// ended is gone from the count). Win32 only, no C++ library: the Visual
// C++ mode host, built without any runtime library, uses it too.
#include <windows.h>

#include <tlhelp32.h>

namespace test_support {

// The number of threads of this process, or -1.
inline int threadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// Handles messages (sent ones included) until done() holds or timeoutMs has
// passed; true when done() held.
template <class Done> bool pumpUntil(Done done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done())
            return true;
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        // A message sent from another thread wakes this as well.
        DWORD slice = timeoutMs - spent < 20 ? timeoutMs - spent : 20;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT);
    }
}

} // namespace test_support
