// A Windows host of Kvarsel.dll waiting for cards (under Wine): the waits go
// to the winscard.dll double beside the test, whose first reader follows a
// timeline, and the notifications come to a message-only window of the
// test's own, pumped on the test's thread as a host's window is.
#include "Kvarsel/CSCAdm.h"
#include "double_client.h"
#include "win/pump_and_threads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT kCardMessage = WM_APP + 7;
const int kTimeout = static_cast<int>(SCARD_E_TIMEOUT);

// A message-only window that records every message sent to it.
class HostWindow {
  public:
    struct Message {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DWORD at; // GetTickCount when it came
    };

    HostWindow() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "KitCardWaitHost";
        RegisterClassA(&windowClass); // fails harmlessly once it exists
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
        if (window_)
            SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HostWindow() {
        if (window_)
            DestroyWindow(window_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return window_; }
    unsigned long number() const {
        return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window_));
    }
    const std::vector<Message>& messages() const { return messages_; }

    template <class Done> bool pumpUntil(Done done, DWORD timeoutMs) {
        return test_support::pumpUntil(done, timeoutMs);
    }
    bool pumpFor(DWORD milliseconds) {
        return pumpUntil([] { return false; }, milliseconds);
    }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == kCardMessage) {
            self->messages_.push_back({window, message, wParam, lParam, GetTickCount()});
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::vector<Message> messages_;
};

using test_support::threadCount;

class WindowsCardWait : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pcsc.loaded()) << "winscard.dll double beside the test";
        ASSERT_NE(host.handle(), nullptr);
        ASSERT_EQ(adm.open(), 0u);
        threadsBefore = threadCount();
        ASSERT_GT(threadsBefore, 0);
    }

    // Starts the scenario and a context for the object, as a host has one.
    void start(const char* scenario) {
        pcsc.scenario(scenario);
        scenarioStart = GetTickCount();
        ASSERT_EQ(adm.resourceManagerConnect(), 0u);
    }

    // Keeps the window pumping (so a further message would still come)
    // until the notification threads have ended; then every context taken
    // must have been given back.
    void expectThreadsEndedAndContextsReleased() {
        EXPECT_TRUE(host.pumpUntil([&] { return threadCount() <= threadsBefore; }, 10000))
            << threadCount() << " threads, " << threadsBefore << " before the waits";
        EXPECT_EQ(adm.resourceManagerDisconnect(), 0u);
        EXPECT_TRUE(pcsc.contextsBalanced()) << callText();
    }

    std::string callText() const {
        std::string text;
        for (const std::string& line : pcsc.calls())
            text += line + "\n";
        return text;
    }

    // The status waits the double saw with the given time limit.
    int waitsWithTimeout(unsigned long timeout) const {
        std::string prefix = " " + std::to_string(timeout) + " 1 ";
        int count = 0;
        for (const std::string& line : pcsc.calls())
            count += line.compare(0, 21, "SCardGetStatusChangeA") == 0 &&
                     line.find(prefix) != std::string::npos;
        return count;
    }

    kit::WinscardDouble pcsc;
    HostWindow host;
    CSCAdm adm;
    int threadsBefore = 0;
    DWORD scenarioStart = 0;
};

TEST_F(WindowsCardWait, InsertionNotifiesOnceWithThePresentBit) {
    start("readers=Reader A|Reader B;card=-1;events=400:20");
    int thread = adm.waitForCardInsert(5000, host.number(), kCardMessage);
    ASSERT_NE(thread, -1);
    ASSERT_TRUE(host.pumpUntil([&] { return !host.messages().empty(); }, 5000)) << callText();
    expectThreadsEndedAndContextsReleased();

    ASSERT_EQ(host.messages().size(), 1u);
    const HostWindow::Message& m = host.messages()[0];
    EXPECT_EQ(m.window, host.handle());
    EXPECT_EQ(m.message, kCardMessage);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_TRUE(m.lParam & SCARD_STATE_PRESENT) << std::hex << m.lParam;
    EXPECT_FALSE(m.lParam & SCARD_STATE_EMPTY) << std::hex << m.lParam;
    EXPECT_GE(m.at - scenarioStart, 350u) << "sent before the card came";
    // The first listed reader, watched from empty.
    EXPECT_EQ(waitsWithTimeout(5000), 1) << callText();
    EXPECT_NE(callText().find("SCardGetStatusChangeA 2 5000 1 Reader A:10"), std::string::npos)
        << callText();
}

TEST_F(WindowsCardWait, RemovalNotifiesOnceOnEmptyAndNotOnInUse) {
    // Present, in use (0x120) at 300 ms, empty at 900 ms.
    start("readers=Reader A;card=0;events=300:120,900:10");
    ASSERT_NE(adm.waitForCardRemove(5000, host.number(), kCardMessage), -1);
    ASSERT_TRUE(host.pumpUntil([&] { return !host.messages().empty(); }, 5000)) << callText();
    expectThreadsEndedAndContextsReleased();

    ASSERT_EQ(host.messages().size(), 1u);
    const HostWindow::Message& m = host.messages()[0];
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_TRUE(m.lParam & SCARD_STATE_EMPTY) << std::hex << m.lParam;
    EXPECT_FALSE(m.lParam & SCARD_STATE_INUSE) << std::hex << m.lParam;
    EXPECT_GE(m.at - scenarioStart, 850u) << "sent on the in-use change";
    // The in-use change was waited past without a time limit.
    EXPECT_EQ(waitsWithTimeout(5000), 1) << callText();
    EXPECT_EQ(waitsWithTimeout(INFINITE), 1) << callText();
}

TEST_F(WindowsCardWait, ATimeOutSendsNothing) {
    start("readers=Reader A;card=-1;events=1500:20");
    ASSERT_NE(adm.waitForCardInsert(300, host.number(), kCardMessage), -1);
    host.pumpFor(2000); // past the late card, too
    expectThreadsEndedAndContextsReleased();
    EXPECT_TRUE(host.messages().empty()) << std::hex << host.messages()[0].lParam;
}

TEST_F(WindowsCardWait, ARemovalWaitEndedByTheServiceSendsNothing) {
    // The card goes into use, so the wait goes on without limit, until the
    // resource manager stops.
    start("readers=Reader A;card=0;events=200:120");
    ASSERT_NE(adm.waitForCardRemove(5000, host.number(), kCardMessage), -1);
    ASSERT_TRUE(host.pumpUntil([&] { return waitsWithTimeout(INFINITE) == 1; }, 5000))
        << callText();
    pcsc.stopService();
    expectThreadsEndedAndContextsReleased();
    EXPECT_TRUE(host.messages().empty()) << std::hex << host.messages()[0].lParam;
}

TEST_F(WindowsCardWait, WindowZeroEndsSilently) {
    start("readers=Reader A;card=-1;events=200:20");
    ASSERT_NE(adm.waitForCardInsert(5000, 0, kCardMessage), -1);
    ASSERT_NE(adm.waitForCardRemove(5000, 0, kCardMessage), -1);
    expectThreadsEndedAndContextsReleased();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(waitsWithTimeout(5000), 2) << "both waited: " << callText();
}

TEST_F(WindowsCardWait, BlockingWaitReturnsPresentOrTimeout) {
    pcsc.scenario("readers=Reader A|Reader B;card=0");
    // No context yet: the wait establishes one, which the object keeps.
    EXPECT_EQ(adm.waitForCard(1000, nullptr, 0), 0);
    EXPECT_EQ(pcsc.calls().front(), "SCardEstablishContext 0");
    EXPECT_EQ(adm.resourceManagerDisconnect(), 0u);
    EXPECT_EQ(pcsc.calls().back(), "SCardReleaseContext 1");

    // A card in the second reader is not watched.
    start("readers=Reader A|Reader B;card=1");
    DWORD before = GetTickCount();
    EXPECT_EQ(adm.waitForCard(300, nullptr, 0), kTimeout);
    EXPECT_GE(GetTickCount() - before, 250u);
    expectThreadsEndedAndContextsReleased();
}

// Two readers, the card in the second one: only the first listed reader
// is watched. A blocking wait times out; the one notice comes when a card
// reaches the first reader, not while the second one's card goes and comes
// back.
TEST_F(WindowsCardWait, ACardInTheSecondReaderIsNotTaken) {
    start("readers=Reader A|Reader B;card=1;events1=200:10,400:20;events=800:20");
    EXPECT_EQ(adm.waitForCard(100, nullptr, 0), kTimeout);
    ASSERT_NE(adm.waitForCardInsert(5000, host.number(), kCardMessage), -1);
    ASSERT_TRUE(host.pumpUntil([&] { return !host.messages().empty(); }, 5000)) << callText();
    expectThreadsEndedAndContextsReleased();

    ASSERT_EQ(host.messages().size(), 1u);
    const HostWindow::Message& m = host.messages()[0];
    EXPECT_TRUE(m.lParam & SCARD_STATE_PRESENT) << std::hex << m.lParam;
    EXPECT_GE(m.at - scenarioStart, 750u) << "sent for the second reader's card";
    EXPECT_EQ(callText().find("Reader B:"), std::string::npos) << "the second reader was watched";
    EXPECT_EQ(waitsWithTimeout(100), 1) << callText();
    EXPECT_EQ(waitsWithTimeout(5000), 1) << callText();
}

TEST_F(WindowsCardWait, ManyWaitsAtOnceEachNotifyAndEnd) {
    start("readers=Reader A;card=-1;events=300:20");
    const int waits = 8;
    for (int i = 0; i < waits; ++i)
        ASSERT_NE(adm.waitForCardInsert(5000, host.number(), kCardMessage), -1);
    EXPECT_TRUE(host.pumpUntil([&] { return host.messages().size() >= waits; }, 5000));
    expectThreadsEndedAndContextsReleased();
    EXPECT_EQ(host.messages().size(), static_cast<size_t>(waits));
}

} // namespace
