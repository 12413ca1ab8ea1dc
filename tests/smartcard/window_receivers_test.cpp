// The receiver registry that stands in for window messages where there are
// no windows: synchronous delivery, one at a time per window, and an
// unregistering that waits for a delivery under way.
#include "platform/notify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A gate a receiver can stop at until the test opens it.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    void enterAndWait() {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, 10s, [&] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
};

struct Seen {
    unsigned long window = 0, message = 0, wParam = 99;
    long lParam = 0;
    int calls = 0;
};

void record(unsigned long window, unsigned long message, unsigned long wParam, long lParam,
            void* user) {
    Seen& seen = *static_cast<Seen*>(user);
    seen = {window, message, wParam, lParam, seen.calls + 1};
}

TEST(WindowReceivers, DeliversToTheRegisteredWindowOnly) {
    Seen first, second;
    ASSERT_EQ(0, platform::registerWindowReceiver(101, record, &first));
    ASSERT_EQ(0, platform::registerWindowReceiver(102, record, &second));
    platform::sendWindowMessage(101, 0x8001, 0, 0x20);
    platform::sendWindowMessage(103, 0x8001, 0, 0x20); // nobody's window
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(101u, first.window);
    EXPECT_EQ(0x8001u, first.message);
    EXPECT_EQ(0u, first.wParam);
    EXPECT_EQ(0x20, first.lParam);
    EXPECT_EQ(0, second.calls);

    platform::unregisterWindowReceiver(101);
    platform::sendWindowMessage(101, 0x8001, 0, 0x10);
    EXPECT_EQ(1, first.calls);

    // Registering again replaces the receiver.
    Seen replacement;
    ASSERT_EQ(0, platform::registerWindowReceiver(102, record, &replacement));
    platform::sendWindowMessage(102, 5, 0, 6);
    EXPECT_EQ(0, second.calls);
    EXPECT_EQ(1, replacement.calls);
    platform::unregisterWindowReceiver(102);
}

TEST(WindowReceivers, RefusesWindowZeroAndNullReceiver) {
    Seen seen;
    EXPECT_EQ(-1, platform::registerWindowReceiver(0, record, &seen));
    EXPECT_EQ(-1, platform::registerWindowReceiver(104, nullptr, &seen));
    platform::sendWindowMessage(0, 1, 0, 2);
    platform::sendWindowMessage(104, 1, 0, 2);
    EXPECT_EQ(0, seen.calls);
    platform::unregisterWindowReceiver(104); // unknown: returns at once
}

struct Blocking {
    Gate gate;
    std::atomic<bool> done{false};
};

void blockThenFinish(unsigned long, unsigned long, unsigned long, long, void* user) {
    Blocking& b = *static_cast<Blocking*>(user);
    b.gate.enterAndWait();
    b.done = true;
}

TEST(WindowReceivers, SendReturnsOnlyAfterTheReceiverAndUnregisterWaitsForIt) {
    Blocking b;
    ASSERT_EQ(0, platform::registerWindowReceiver(110, blockThenFinish, &b));
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        platform::sendWindowMessage(110, 1, 0, 0);
        sent = true;
    });
    ASSERT_TRUE(b.gate.waitEntered());
    EXPECT_FALSE(sent.load()); // the receiver is still running

    std::atomic<bool> doneWhenUnregistered{false};
    std::thread host([&] {
        platform::unregisterWindowReceiver(110);
        doneWhenUnregistered = b.done.load();
    });
    b.gate.release();
    host.join();
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_TRUE(doneWhenUnregistered.load());
}

void unregisterSelf(unsigned long window, unsigned long, unsigned long, long, void* user) {
    platform::unregisterWindowReceiver(window);
    ++*static_cast<int*>(user);
}

TEST(WindowReceivers, ReceiverMayUnregisterItsOwnWindow) {
    int calls = 0;
    ASSERT_EQ(0, platform::registerWindowReceiver(120, unregisterSelf, &calls));
    auto delivery =
        std::async(std::launch::async, [] { platform::sendWindowMessage(120, 1, 0, 0); });
    ASSERT_EQ(std::future_status::ready, delivery.wait_for(10s)) << "deadlocked";
    platform::sendWindowMessage(120, 1, 0, 0);
    EXPECT_EQ(1, calls);
}

struct Overlap {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> calls{0};
};

void countOverlap(unsigned long, unsigned long, unsigned long, long, void* user) {
    Overlap& o = *static_cast<Overlap*>(user);
    int now = ++o.inside;
    int seen = o.most.load();
    while (now > seen && !o.most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::yield();
    --o.inside;
    ++o.calls;
}

TEST(WindowReceivers, DeliversToOneWindowOneAtATime) {
    Overlap o;
    ASSERT_EQ(0, platform::registerWindowReceiver(130, countOverlap, &o));
    std::vector<std::thread> senders;
    for (int i = 0; i < 16; ++i)
        senders.emplace_back([i] {
            for (int n = 0; n < 50; ++n)
                platform::sendWindowMessage(130, 1, 0, i);
        });
    for (auto& t : senders)
        t.join();
    platform::unregisterWindowReceiver(130);
    EXPECT_EQ(16 * 50, o.calls.load());
    EXPECT_EQ(1, o.most.load());
}

} // namespace
