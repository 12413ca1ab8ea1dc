// Card waits, notifications and timed transmission against a real PC/SC
// stack: a private pcscd with the virtual reader driver (two reader slots)
// and our own virtual card. The test drives the library as a host does,
// through libkvarsel and a registered window receiver.
#include "Kvarsel/CSCAdm.h"
#include "pcsc_stack.h"
#include "virtual_card.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const unsigned long kInfinite = 0xFFFFFFFFUL;
const int kTimeout = static_cast<int>(0x8010000AUL); // SCARD_E_TIMEOUT as waitForCard returns it

// The host's window: records what the notification threads deliver.
class Window {
  public:
    explicit Window(unsigned long number) : number_(number) {
        EXPECT_EQ(0, kvarselRegisterWindow(number, receive, this));
    }
    ~Window() { kvarselUnregisterWindow(number_); }

    struct Message {
        unsigned long message, wParam;
        long lParam;
    };

    // Waits (bounded) until n messages have come.
    bool waitFor(size_t n, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, limit, [&] { return messages_.size() >= n; });
    }
    std::vector<Message> messages() {
        std::lock_guard<std::mutex> guard(lock_);
        return messages_;
    }
    unsigned long number() const { return number_; }

  private:
    static void receive(unsigned long window, unsigned long message, unsigned long wParam,
                        long lParam, void* user) {
        Window& self = *static_cast<Window*>(user);
        EXPECT_EQ(self.number_, window);
        std::lock_guard<std::mutex> guard(self.lock_);
        self.messages_.push_back({message, wParam, lParam});
        self.changed_.notify_all();
    }

    unsigned long number_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
};

// The threads of this process: a notification thread that has ended is no
// longer listed.
int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Waits (bounded) until the process is down to `count` threads.
bool threadsDownTo(int count) {
    for (int i = 0; i < 200; ++i) {
        if (threadCount() <= count)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class CardEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        // ThreadSanitizer starts a helper thread of its own with the first
        // thread a process creates: start one here, so that the thread
        // counts the tests take as their baseline include it.
        std::thread([] {}).join();
        ASSERT_TRUE(stack.start()) << stack.error();
        ASSERT_EQ(0u, adm.open());
        ASSERT_EQ(0u, adm.resourceManagerConnect());
    }
    void TearDown() override { adm.resourceManagerDisconnect(); }

    void insert(kit::VirtualCard& c, int slot = 0) {
        ASSERT_TRUE(c.insert(stack.port(slot)));
        ASSERT_TRUE(stack.waitForCard(slot, true)) << stack.log();
    }
    void remove(kit::VirtualCard& c, int slot = 0) {
        c.remove();
        ASSERT_TRUE(stack.waitForCard(slot, false)) << stack.log();
    }

    kit::PcscStack stack; // first: stopped after the cards are out
    kit::VirtualCard card;
    CSCAdm adm;
};

TEST_F(CardEvents, CardAlreadyPresentIsSeenAtOnce) {
    insert(card);
    Window window(11);
    EXPECT_EQ(0, adm.waitForCard(10000, nullptr, 0));
    int thread = adm.waitForCardInsert(10000, window.number(), 0x8001);
    EXPECT_GT(thread, 0) << "a positive value names the thread";
    ASSERT_TRUE(window.waitFor(1));
    auto got = window.messages();
    EXPECT_EQ(0x8001u, got[0].message);
    EXPECT_EQ(0u, got[0].wParam);
    EXPECT_TRUE(got[0].lParam & SCARD_STATE_PRESENT) << std::hex << got[0].lParam;
    // Window 0: the same wait runs and tells nobody.
    EXPECT_NE(-1, adm.waitForCardInsert(10000, 0, 0x8002));
}

TEST_F(CardEvents, NoCardWithinTheLimit) {
    Window window(12);
    int before = threadCount();
    EXPECT_EQ(kTimeout, adm.waitForCard(200, nullptr, 0));
    ASSERT_NE(-1, adm.waitForCardInsert(200, window.number(), 0x8001));
    // A removal wait finds the reader empty at once.
    ASSERT_NE(-1, adm.waitForCardRemove(200, window.number(), 0x8002));
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_TRUE(threadsDownTo(before)) << "the timed-out thread did not end";
    // A card now comes too late for the timed-out wait.
    insert(card);
    ASSERT_NE(-1, adm.waitForCardInsert(10000, window.number(), 0x8003));
    ASSERT_TRUE(window.waitFor(2));
    auto got = window.messages();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(0x8002u, got[0].message);
    EXPECT_TRUE(got[0].lParam & SCARD_STATE_EMPTY) << std::hex << got[0].lParam;
    EXPECT_EQ(0x8003u, got[1].message);
}

TEST_F(CardEvents, InsertionAndRemovalAreNotified) {
    Window window(13);
    ASSERT_NE(-1, adm.waitForCardInsert(kInfinite, window.number(), 0x8001));
    insert(card);
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_TRUE(window.messages()[0].lParam & SCARD_STATE_PRESENT);

    ASSERT_NE(-1, adm.waitForCardRemove(kInfinite, window.number(), 0x8002));
    // Going into use is a change, but not the awaited one.
    std::string reader = kit::PcscStack::readerName(0);
    ASSERT_EQ(
        0, adm.cardConnect(&reader[0], SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED));
    unsigned char command[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    unsigned char response[64];
    unsigned long count = sizeof command, length = sizeof response;
    EXPECT_EQ(0u, adm.transmit(SCARD_PROTOCOL_T1, command, &count, response, &length));
    EXPECT_FALSE(window.waitFor(2, 300ms)) << "notified while the card was still in";
    remove(card);
    ASSERT_TRUE(window.waitFor(2));
    auto got = window.messages();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(0x8002u, got[1].message);
    EXPECT_TRUE(got[1].lParam & (SCARD_STATE_EMPTY | SCARD_STATE_MUTE))
        << std::hex << got[1].lParam;
    adm.cardDisconnect(SCARD_LEAVE_CARD);
}

TEST_F(CardEvents, OnlyTheFirstReaderIsWatched) {
    Window window(14);
    kit::VirtualCard second;
    insert(second, 1);
    EXPECT_EQ(kTimeout, adm.waitForCard(200, nullptr, 0));
    ASSERT_NE(-1, adm.waitForCardInsert(kInfinite, window.number(), 0x8001));
    EXPECT_FALSE(window.waitFor(1, 300ms)) << "a card in the second reader was taken";
    insert(card, 0);
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_EQ(1u, window.messages().size());
}

// With pcscd's debug log, which shows each wait that has reached it.
class CardEventsLogged : public CardEvents {
  protected:
    void SetUp() override {
        stack.logClientCommands();
        CardEvents::SetUp();
    }
};

TEST_F(CardEventsLogged, ServiceStoppingEndsEveryWaitWithoutNotice) {
    const std::string waitCommand = "CMD_WAIT_READER_STATE_CHANGE";
    Window window(15);
    insert(card);
    int before = threadCount();
    size_t waitsBefore = stack.logCount(waitCommand);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(-1, adm.waitForCardInsert(kInfinite, 0, 0x8001)); // returns at once: present
        ASSERT_NE(-1, adm.waitForCardRemove(kInfinite, window.number(), 0x8002));
    }
    // The service stops while the removal waits are in the platform's wait.
    ASSERT_TRUE(stack.waitForLog(waitCommand, waitsBefore + 4)) << stack.log();
    adm.resourceManagerDisconnect();
    stack.stop();
    EXPECT_TRUE(threadsDownTo(before)) << "a notification thread did not end";
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(CardEvents, HundredWaitsEachNotifyOnceOnOneInsertion) {
    Window window(16);
    const int waits = 100;
    int before = threadCount();
    for (int i = 0; i < waits; ++i)
        ASSERT_NE(-1, adm.waitForCardInsert(60000, window.number(), 0x9000 + i)) << i;
    insert(card);
    ASSERT_TRUE(window.waitFor(waits, 30s)) << window.messages().size() << " of " << waits;
    EXPECT_TRUE(threadsDownTo(before + 1)) << "a notification thread did not end"; // + the card's
    std::map<unsigned long, int> seen;
    for (const auto& m : window.messages()) {
        ++seen[m.message];
        EXPECT_TRUE(m.lParam & SCARD_STATE_PRESENT);
    }
    EXPECT_EQ(static_cast<size_t>(waits), seen.size());
    for (const auto& s : seen)
        EXPECT_EQ(1, s.second) << std::hex << s.first;
}

// pcscd gives one process a limited number of contexts (about 200). Past
// it a wait whose thread cannot have a context of its own reports -1, with
// nothing left behind; every wait that reported a thread notifies.
TEST_F(CardEvents, WaitsPastTheContextLimitReportMinusOneAndTheOthersNotify) {
    Window window(17);
    const int attempts = 500;
    int before = threadCount();
    int started = 0, refused = 0;
    for (int i = 0; i < attempts; ++i) {
        int thread = adm.waitForCardInsert(60000, window.number(), 0x9000);
        (thread == -1 ? refused : started) += 1;
    }
    EXPECT_GT(refused, 0) << "the context limit was never reached";
    EXPECT_GT(started, 0);
    // pcscd has no context left for the fixture's own wait either.
    ASSERT_TRUE(card.insert(stack.port(0)));
    ASSERT_TRUE(window.waitFor(started, 30s)) << window.messages().size() << " of " << started;
    EXPECT_TRUE(threadsDownTo(before + 1)) << "a notification thread did not end"; // + the card's
    EXPECT_EQ(static_cast<size_t>(started), window.messages().size());
    // Every thread's context went back: the object can list and wait again.
    EXPECT_EQ(0, adm.waitForCard(1000, nullptr, 0));
}

TEST_F(CardEvents, TransmitTimeCoversTheCardsAnswer) {
    insert(card);
    card.setResponse({0x12, 0x34, 0x90, 0x00});
    std::string reader = kit::PcscStack::readerName(0);
    ASSERT_EQ(
        0, adm.cardConnect(&reader[0], SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED));
    unsigned char command[] = {0x00, 0xCA, 0x00, 0x00, 0x02};
    unsigned char response[64];
    for (int delay : {0, 120, 250}) {
        SCOPED_TRACE(delay);
        card.setAnswerDelay(delay);
        unsigned long count = sizeof command, length = sizeof response;
        ASSERT_EQ(0u, adm.transmit(SCARD_PROTOCOL_T1, command, &count, response, &length));
        EXPECT_EQ(sizeof command, count);
        ASSERT_EQ(4u, length);
        EXPECT_EQ(0x90, response[2]);
        EXPECT_GE(adm.getTransmitTime(), delay);
    }
    adm.cardDisconnect(SCARD_LEAVE_CARD);
}

} // namespace
