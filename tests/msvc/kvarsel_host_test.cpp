// A host built in Visual C++ mode (clang, lld-link, no C or C++ runtime
// library) linked against Kvarsel.lib, driving Kvarsel.dll over the
// winscard.dll double beside it under Wine: the session, the timed transmit,
// the card waits and their window notices, objects on the host's heap, and
// copies.
#include "Kvarsel/CSCAdm.h"
#include "double_calls.h"
#include "host_start.h"
#include "win/pump_and_threads.h"

#include <windows.h>

#include <string.h>

// The host's own global new and delete, over a heap of its own, counted:
// a host whose runtime is not msvcrt.dll must never see Kvarsel's objects.
namespace {
long hostAllocations = 0;
long hostFrees = 0;
HANDLE hostHeap() {
    static HANDLE heap = nullptr; // constant-initialised: no start-up code runs
    if (!heap)
        heap = HeapCreate(0, 0, 0);
    return heap;
}
} // namespace

void* operator new(size_t size) {
    ++hostAllocations;
    return HeapAlloc(hostHeap(), 0, size ? size : 1);
}
void* operator new[](size_t size) {
    ++hostAllocations;
    return HeapAlloc(hostHeap(), 0, size ? size : 1);
}
void operator delete(void* block) noexcept {
    ++hostFrees;
    if (block)
        HeapFree(hostHeap(), 0, block);
}
void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}
void operator delete[](void* block) noexcept {
    operator delete(block);
}
void operator delete[](void* block, size_t) noexcept {
    operator delete(block);
}

namespace {

const UINT kCardMessage = WM_APP + 7;

// A message-only window on the test's thread that records card notices.
struct Notice {
    HWND window;
    WPARAM wParam;
    LPARAM lParam;
};
Notice notices[64];
int noticeCount = 0;

LRESULT CALLBACK noticeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCardMessage) {
        if (noticeCount < 64)
            notices[noticeCount] = {window, wParam, lParam};
        ++noticeCount;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeNoticeWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = noticeProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KitMsvcHost";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

using test_support::pumpUntil;
using test_support::threadCount;

void session(host::WinscardDouble& pcsc) {
    host::print("== session");
    pcsc.scenario("readers=Reader A|Reader B;card=0;atr=3B 80 01 81;protocol=2;response=6A82");
    CSCAdm adm;
    HOST_CHECK(adm.open() == 0);
    HOST_CHECK(adm.resourceManagerConnect() == 0);
    char* readers = nullptr;
    unsigned long length = 0;
    HOST_CHECK(adm.listReaders(&readers, &length) == 0);
    HOST_CHECK(length == 19);
    char buffer[19];
    memset(buffer, '#', sizeof buffer);
    readers = buffer;
    HOST_CHECK(adm.listReaders(&readers, &length) == 0);
    HOST_CHECK(memcmp(buffer, "Reader A\0Reader B\0\0", 19) == 0);
    HOST_CHECK(
        adm.cardConnect(buffer, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_SHARE_EXCLUSIVE) == 0);
    HOST_CHECK(adm.getCardConnected() == 1);
    unsigned long state = 0, protocol = 0, atrLength = 33;
    unsigned char atr[33] = {};
    HOST_CHECK(adm.cardState(&state, &protocol, atr, &atrLength) == 0);
    HOST_CHECK(atrLength == 4 && memcmp(atr, "\x3B\x80\x01\x81", 4) == 0);
    HOST_CHECK(state == SCARD_SPECIFIC && protocol == SCARD_PROTOCOL_T1);
    HOST_CHECK(adm.startTransaction() == 0);
    unsigned char select[] = {0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00};
    unsigned long selectLength = sizeof select;
    unsigned char response[258];
    unsigned long responseLength = sizeof response;
    HOST_CHECK(adm.transmit(protocol, select, &selectLength, response, &responseLength) == 0);
    HOST_CHECK(responseLength == 2 && response[0] == 0x6A && response[1] == 0x82);
    HOST_CHECK(adm.endTransaction(SCARD_LEAVE_CARD) == 0);
    HOST_CHECK(adm.cardDisconnect(SCARD_RESET_CARD) == 0);
    HOST_CHECK(adm.getCardConnected() == 0);
    adm.setCardDisconnected();
    HOST_CHECK(adm.resourceManagerDisconnect() == 0);
    const char* expected = "SCardEstablishContext 0\n"
                           "SCardListReadersA 1 null\n"
                           "SCardListReadersA 1 null\n"
                           "SCardListReadersA 1 buffer 19\n"
                           "SCardConnectA 1 Reader A 1 3\n"
                           "SCardStatusA 256 256\n"
                           "SCardBeginTransaction 256\n"
                           "SCardTransmit 256 2/8 null 00a40400023f00\n"
                           "SCardEndTransaction 256 0\n"
                           "SCardDisconnect 256 1\n"
                           "SCardReleaseContext 1\n";
    if (!HOST_CHECK(strcmp(pcsc.calls(), expected) == 0))
        host::print("calls:\n%s", pcsc.calls());
}

// The double holds each transmit for the scenario's delay: the measured
// time is at least that long (ms readings; no upper bound is asserted).
void transmitTiming(host::WinscardDouble& pcsc) {
    host::print("== transmit timing");
    pcsc.scenario("readers=Reader A;card=0;response=9000;delay=250");
    CSCAdm adm;
    HOST_CHECK(adm.getTransmitTime() == 0);
    HOST_CHECK(adm.open() == 0);
    HOST_CHECK(adm.resourceManagerConnect() == 0);
    char reader[] = "Reader A";
    HOST_CHECK(adm.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED) == 0);
    unsigned char command[] = {0x00, 0xB0, 0x00, 0x00, 0x02};
    unsigned long commandLength = sizeof command;
    unsigned char answer[16];
    unsigned long answerLength = sizeof answer;
    HOST_CHECK(adm.transmit(SCARD_PROTOCOL_T1, command, &commandLength, answer, &answerLength) ==
               0);
    long took = adm.getTransmitTime();
    host::print("transmit took %ld ms against a card that answers after 250 ms", took);
    HOST_CHECK(took >= 249);
    HOST_CHECK(adm.cardDisconnect(SCARD_LEAVE_CARD) == 0);
    HOST_CHECK(adm.resourceManagerDisconnect() == 0);
}

void waitForCard(host::WinscardDouble& pcsc) {
    host::print("== waitForCard");
    pcsc.scenario("readers=Reader A|Reader B;card=0");
    CSCAdm adm;
    HOST_CHECK(adm.open() == 0);
    HOST_CHECK(adm.waitForCard(1000, nullptr, 0) == 0); // establishes the context itself
    HOST_CHECK(pcsc.called("SCardEstablishContext 0"));
    HOST_CHECK(adm.resourceManagerDisconnect() == 0);
    // A card in the second reader is not watched.
    pcsc.scenario("readers=Reader A|Reader B;card=1");
    HOST_CHECK(adm.resourceManagerConnect() == 0);
    HOST_CHECK(adm.waitForCard(300, nullptr, 0) == static_cast<int>(SCARD_E_TIMEOUT));
    HOST_CHECK(adm.resourceManagerDisconnect() == 0);
    HOST_CHECK(pcsc.contextsBalanced());
}

// Starts a wait, pumps the window until the notice comes (or the time
// given), then until the notification thread has ended.
void windowNotices(host::WinscardDouble& pcsc, HWND window) {
    host::print("== insertion and removal notices");
    CSCAdm adm;
    HOST_CHECK(adm.open() == 0);
    const int threadsBefore = threadCount();
    unsigned long number = static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window));
    auto threadsEnded = [&] { return threadCount() <= threadsBefore; };

    noticeCount = 0;
    pcsc.scenario("readers=Reader A|Reader B;card=-1;events=300:20");
    HOST_CHECK(adm.resourceManagerConnect() == 0);
    HOST_CHECK(adm.waitForCardInsert(5000, number, kCardMessage) != -1);
    HOST_CHECK(pumpUntil([] { return noticeCount > 0; }, 5000));
    HOST_CHECK(pumpUntil(threadsEnded, 10000));
    HOST_CHECK(noticeCount == 1);
    HOST_CHECK(notices[0].window == window && notices[0].wParam == 0);
    HOST_CHECK((notices[0].lParam & SCARD_STATE_PRESENT) != 0);
    HOST_CHECK(pcsc.called("SCardGetStatusChangeA 2 5000 1 Reader A:10"));
    HOST_CHECK(adm.resourceManagerDisconnect() == 0);
    HOST_CHECK(pcsc.contextsBalanced());

    // Present, in use at 200 ms (no notice), empty at 600 ms.
    noticeCount = 0;
    pcsc.scenario("readers=Reader A;card=0;events=200:120,600:10");
    HOST_CHECK(adm.resourceManagerConnect() == 0);
    HOST_CHECK(adm.waitForCardRemove(5000, number, kCardMessage) != -1);
    HOST_CHECK(pumpUntil([] { return noticeCount > 0; }, 5000));
    HOST_CHECK(pumpUntil(threadsEnded, 10000));
    HOST_CHECK(noticeCount == 1);
    HOST_CHECK((notices[0].lParam & SCARD_STATE_EMPTY) != 0);
    HOST_CHECK((notices[0].lParam & SCARD_STATE_INUSE) == 0);
    HOST_CHECK(adm.resourceManagerDisconnect() == 0);
    HOST_CHECK(pcsc.contextsBalanced());

    host::print("== no notice after a time-out");
    noticeCount = 0;
    pcsc.scenario("readers=Reader A;card=-1;events=1200:20");
    HOST_CHECK(adm.resourceManagerConnect() == 0);
    HOST_CHECK(adm.waitForCardInsert(300, number, kCardMessage) != -1);
    pumpUntil([] { return false; }, 1800); // past the late card as well
    HOST_CHECK(pumpUntil(threadsEnded, 10000));
    HOST_CHECK(noticeCount == 0);
    HOST_CHECK(pcsc.called("SCardGetStatusChangeA 2 300 1 Reader A:10"));
    HOST_CHECK(adm.resourceManagerDisconnect() == 0);
    HOST_CHECK(pcsc.contextsBalanced());
}

// A host's class of its own on Kvarsel's: deleted through a CSCAdm pointer,
// its destructor runs, and the memory goes back to Kvarsel's allocator.
int hostAdmDestroyed = 0;
class HostAdm : public CSCAdm {
  public:
    HostAdm() : CSCAdm(0) {}
    ~HostAdm() override { ++hostAdmDestroyed; }
    char extra[100];
};

void heapObjects(host::WinscardDouble& pcsc) {
    host::print("== objects on the heap");
    pcsc.scenario("readers=Reader A;card=0");
    CSCAdm* adm = new CSCAdm(0);
    HOST_CHECK(adm != nullptr);
    HOST_CHECK(adm->open() == 0);
    HOST_CHECK(adm->resourceManagerConnect() == 0);
    HOST_CHECK(adm->resourceManagerDisconnect() == 0);
    delete adm;

    CSCAdm* derived = new HostAdm;
    delete derived;
    HOST_CHECK(hostAdmDestroyed == 1);

    CSCAdm* several = new CSCAdm[3];
    HOST_CHECK(several[2].getTransmitTime() == 0);
    delete[] several;

    // Every one of these went to Kvarsel's allocator, none to the host's.
    HOST_CHECK(hostAllocations == 0 && hostFrees == 0);
    HOST_CHECK(pcsc.contextsBalanced());
}

// Copies share the handles; only the object that opened gives the library
// back, so the original still works after its copies are gone.
void copies(host::WinscardDouble& pcsc) {
    host::print("== copy and assignment");
    pcsc.scenario("readers=Reader A;card=0");
    CSCAdm original(0);
    HOST_CHECK(original.open() == 0);
    HOST_CHECK(original.resourceManagerConnect() == 0);
    char reader[] = "Reader A";
    HOST_CHECK(original.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED) == 0);
    {
        CSCAdm copy(original);
        HOST_CHECK(copy.getCardConnected() == 1);
        CSCAdm assigned(1);
        assigned = original;
        HOST_CHECK(assigned.getCardConnected() == 1);
        unsigned long length = 0;
        char* readers = nullptr;
        HOST_CHECK(copy.listReaders(&readers, &length) == 0 && length == 10);
        HOST_CHECK(assigned.cardDisconnect(SCARD_LEAVE_CARD) == 0);
        HOST_CHECK(pcsc.called("SCardDisconnect 256 0"));
    }
    unsigned long length = 0;
    char* readers = nullptr;
    HOST_CHECK(original.listReaders(&readers, &length) == 0 && length == 10);
    HOST_CHECK(original.resourceManagerDisconnect() == 0);
    HOST_CHECK(pcsc.count("SCardListReadersA 1 null") == 2);
    HOST_CHECK(pcsc.contextsBalanced());
}

} // namespace

int hostMain(int, char**) {
    host::WinscardDouble pcsc;
    if (!HOST_CHECK(pcsc.loaded()))
        return 1;
    HWND window = makeNoticeWindow();
    if (!HOST_CHECK(window != nullptr))
        return 1;
    session(pcsc);
    transmitTiming(pcsc);
    waitForCard(pcsc);
    windowNotices(pcsc, window);
    heapObjects(pcsc);
    copies(pcsc);
    DestroyWindow(window);
    host::print("%d failed", host::failures());
    return host::failures() == 0 ? 0 : 1;
}
