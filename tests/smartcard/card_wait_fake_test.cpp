// Card waits over the in-memory PC/SC: what each wait asks of the platform,
// the removal loop, the notification, and that every path gives back the
// contexts, reader lists and library references it took.
#include "fake_pcsc.h"
#include "fake_notify.h"
#include "fake_thread.h"

#include <gtest/gtest.h>

namespace {

const DWORD kEmpty = SCARD_STATE_EMPTY;                       // 0x10
const DWORD kPresent = SCARD_STATE_PRESENT;                   // 0x20
const DWORD kInUse = SCARD_STATE_PRESENT | SCARD_STATE_INUSE; // 0x120
const DWORD kMute = SCARD_STATE_PRESENT | SCARD_STATE_MUTE;   // 0x220
const DWORD kChanged = SCARD_STATE_CHANGED;                   // 0x2
const unsigned long kWindow = 0x1234, kMessage = 0x8001;

class CardWait : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        fake::resetThreads();
        fake::resetNotify();
        adm = new CSCAdm;
        ASSERT_EQ(0u, adm->open());
        ASSERT_EQ(0u, adm->resourceManagerConnect());
        objectContext = *fake::pcsc().openContexts.begin();
    }
    void TearDown() override {
        if (adm) {
            adm->resourceManagerDisconnect();
            delete adm;
        }
        EXPECT_EQ(0u, fake::pcsc().openContextCount()) << "a context was not released";
        EXPECT_EQ(0, fake::pcsc().references()) << "a library reference was kept";
    }
    // Starts an asynchronous wait and waits for its thread to end.
    void runToEnd(int thread) {
        ASSERT_NE(-1, thread);
        ASSERT_TRUE(fake::waitForThreadsEnded(1)) << "the notification thread did not end";
    }
    CSCAdm* adm = nullptr;
    SCARDCONTEXT objectContext = 0;
};

TEST_F(CardWait, WaitForCardWatchesTheFirstReaderFromEmpty) {
    fake::pcsc().answer(SCARD_S_SUCCESS, kPresent | kChanged);
    EXPECT_EQ(0, adm->waitForCard(5000, nullptr, 0));
    ASSERT_EQ(1u, fake::pcsc().waits.size());
    const fake::WaitCall& call = fake::pcsc().waits[0];
    EXPECT_EQ("Reader A", call.reader);
    EXPECT_EQ(kEmpty, call.currentState);
    EXPECT_EQ(5000u, call.timeout);
    EXPECT_EQ(objectContext, call.context);

    // No card within the limit: the platform's time-out, unchanged.
    EXPECT_EQ(static_cast<int>(SCARD_E_TIMEOUT), adm->waitForCard(20, nullptr, 0));
}

TEST_F(CardWait, WaitForCardEstablishesAContextWhenItHasNone) {
    CSCAdm fresh;
    fake::pcsc().answer(SCARD_S_SUCCESS, kPresent);
    int before = fake::pcsc().establishCalls;
    EXPECT_EQ(0, fresh.waitForCard(100, nullptr, 0));
    EXPECT_EQ(before + 1, fake::pcsc().establishCalls);
    SCARDCONTEXT established = fake::pcsc().lastContext;
    EXPECT_EQ(established, fake::pcsc().waits.back().context);
    // The object keeps it: a second wait establishes none.
    fake::pcsc().answer(SCARD_S_SUCCESS, kPresent);
    EXPECT_EQ(0, fresh.waitForCard(100, nullptr, 0));
    EXPECT_EQ(before + 1, fake::pcsc().establishCalls);
    fresh.resourceManagerDisconnect();
}

TEST_F(CardWait, InsertionNotifiesOnceWithTheNewState) {
    fake::pcsc().answer(SCARD_S_SUCCESS, kPresent | kChanged);
    runToEnd(adm->waitForCardInsert(3000, kWindow, kMessage));
    ASSERT_EQ(1u, fake::pcsc().waits.size());
    const fake::WaitCall& call = fake::pcsc().waits[0];
    EXPECT_EQ("Reader A", call.reader);
    EXPECT_EQ(kEmpty, call.currentState);
    EXPECT_EQ(3000u, call.timeout);
    EXPECT_NE(objectContext, call.context) << "the thread waits on a context of its own";
    EXPECT_EQ(2, call.libraryReferences) << "the thread holds a library reference";
    auto sent = fake::deliveries();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kWindow, sent[0].window);
    EXPECT_EQ(kMessage, sent[0].message);
    EXPECT_EQ(0u, sent[0].wParam);
    EXPECT_EQ(static_cast<long>(kPresent | kChanged), sent[0].lParam);
}

TEST_F(CardWait, TimeoutFailureAndWindowZeroNotifyNobody) {
    struct Case {
        const char* what;
        LONG status;
        unsigned long window;
    } cases[] = {
        {"time-out", SCARD_E_TIMEOUT, kWindow},
        {"service gone", SCARD_E_NO_SERVICE, kWindow},
        {"window 0", SCARD_S_SUCCESS, 0},
    };
    int ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::pcsc().answer(c.status, kPresent);
        ASSERT_NE(-1, adm->waitForCardInsert(100, c.window, kMessage));
        ASSERT_TRUE(fake::waitForThreadsEnded(++ended));
        EXPECT_TRUE(fake::deliveries().empty());
        EXPECT_EQ(1u, fake::pcsc().openContextCount()) << "only the object's context is left";
    }
}

TEST_F(CardWait, RemovalWaitsOnWhileTheCardOnlyChangesState) {
    struct Case {
        const char* what;
        std::vector<fake::WaitAnswer> answers;
        bool notified;
        long lParam;
        std::vector<DWORD> currentStates; // of each wait
    } cases[] = {
        {"removed at once", {{SCARD_S_SUCCESS, kEmpty}}, true, kEmpty, {kPresent}},
        {"in use, then removed",
         {{SCARD_S_SUCCESS, kInUse}, {SCARD_S_SUCCESS, kPresent}, {SCARD_S_SUCCESS, kEmpty}},
         true,
         kEmpty,
         {kPresent, kInUse, kPresent}},
        {"in use, then mute",
         {{SCARD_S_SUCCESS, kInUse}, {SCARD_S_SUCCESS, kMute}},
         true,
         static_cast<long>(kMute),
         {kPresent, kInUse}},
        {"in use, then the service stops",
         {{SCARD_S_SUCCESS, kInUse}, {SCARD_E_NO_SERVICE, 0}},
         false,
         0,
         {kPresent, kInUse}},
    };
    int ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t firstWait = fake::pcsc().waits.size();
        size_t firstDelivery = fake::deliveries().size();
        for (const auto& a : c.answers)
            fake::pcsc().answer(a.status, a.eventState);
        ASSERT_NE(-1, adm->waitForCardRemove(250, kWindow, kMessage));
        ASSERT_TRUE(fake::waitForThreadsEnded(++ended));
        auto sent = fake::deliveries();
        ASSERT_EQ(firstDelivery + (c.notified ? 1 : 0), sent.size());
        if (c.notified) {
            EXPECT_EQ(c.lParam, sent.back().lParam);
        }
        auto waits = fake::pcsc().waits;
        ASSERT_EQ(firstWait + c.currentStates.size(), waits.size());
        for (size_t i = 0; i < c.currentStates.size(); ++i) {
            EXPECT_EQ(c.currentStates[i], waits[firstWait + i].currentState) << "wait " << i;
            // The first wait has the caller's limit; the further ones none.
            EXPECT_EQ(i == 0 ? 250u : 0xFFFFFFFFu, waits[firstWait + i].timeout) << "wait " << i;
        }
    }
}

TEST_F(CardWait, NoCardInTheReaderNotifiesARemovalWaitAtOnce) {
    fake::pcsc().answer(SCARD_S_SUCCESS, kEmpty | kChanged);
    runToEnd(adm->waitForCardRemove(0xFFFFFFFF, kWindow, kMessage));
    auto sent = fake::deliveries();
    ASSERT_EQ(1u, sent.size());
    EXPECT_TRUE(sent[0].lParam & SCARD_STATE_EMPTY);
}

TEST_F(CardWait, ThreadOutlivesTheObjectThatStartedIt) {
    ASSERT_NE(-1, adm->waitForCardInsert(0xFFFFFFFF, kWindow, kMessage));
    ASSERT_TRUE(fake::pcsc().waitForWaits(1));
    adm->resourceManagerDisconnect();
    delete adm;
    adm = nullptr;
    EXPECT_EQ(1, fake::pcsc().references()) << "the thread's own reference";
    fake::pcsc().answer(SCARD_S_SUCCESS, kPresent);
    ASSERT_TRUE(fake::waitForThreadsEnded(1));
    EXPECT_EQ(1u, fake::deliveries().size());
}

TEST_F(CardWait, ThreadThatCannotStartGivesBackWhatWasTaken) {
    fake::failNextThreadStart();
    EXPECT_EQ(-1, adm->waitForCardInsert(100, kWindow, kMessage));
    EXPECT_EQ(1u, fake::pcsc().openContextCount()) << "the thread's context was released";
    EXPECT_EQ(1, fake::pcsc().references());
    EXPECT_TRUE(fake::pcsc().waits.empty());
    // The next start works again.
    fake::pcsc().answer(SCARD_S_SUCCESS, kPresent);
    runToEnd(adm->waitForCardInsert(100, kWindow, kMessage));
    EXPECT_EQ(1u, fake::deliveries().size());
}

// A thread without a context of its own could never notify: none starts,
// the wait reports -1, and the reader list and library reference taken for
// it are given back (TearDown checks the contexts and references).
TEST_F(CardWait, ContextThatCannotBeEstablishedStartsNoThread) {
    fake::pcsc().fail(platform::pcsc::establishContextSlot, SCARD_E_NO_MEMORY);
    fake::pcsc().answer(SCARD_S_SUCCESS, kPresent);
    EXPECT_EQ(-1, adm->waitForCardInsert(100, kWindow, kMessage));
    EXPECT_EQ(-1, adm->waitForCardRemove(100, kWindow, kMessage));
    EXPECT_EQ(0, fake::threadsStarted());
    EXPECT_TRUE(fake::pcsc().waits.empty());
    EXPECT_TRUE(fake::deliveries().empty());
    EXPECT_EQ(1, fake::pcsc().references()) << "only the object's own";
}

// When no reader list can be had, no wait asks the platform to watch a
// reader without a name; each returns its failure value having given back
// what it took (a failed listing releases the object's own context, as
// listReaders does).
TEST(CardWaitWithoutReaders, EveryWaitFailsAndGivesBackWhatItTook) {
    struct Case {
        const char* what;
        LONG listStatus;
        DWORD lengthOnFailure;
        std::string readers;
        std::string readersAtFill;
        LONG releaseStatus;
    } cases[] = {
        {"listing fails, release fails", SCARD_E_NO_READERS_AVAILABLE, 0, "", "",
         SCARD_E_INVALID_HANDLE},
        {"listing fails, release succeeds", SCARD_E_NO_READERS_AVAILABLE, 0, "", "",
         SCARD_S_SUCCESS},
        {"listing fails and reports a length", SCARD_E_NO_READERS_AVAILABLE, 40, "", "",
         SCARD_S_SUCCESS},
        {"empty list", SCARD_S_SUCCESS, 0, "", "", SCARD_S_SUCCESS},
        {"list grows before the fill", SCARD_S_SUCCESS, 0, std::string("R1\0", 3),
         std::string("R1\0R2 longer\0", 13), SCARD_S_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Pcsc& pc = fake::reset();
        fake::resetThreads();
        fake::resetNotify();
        {
            CSCAdm adm;
            ASSERT_EQ(0u, adm.open());
            pc.readerLists = {c.readers};
            pc.readersAtFill = c.readersAtFill;
            pc.fail(platform::pcsc::releaseContextSlot, c.releaseStatus);
            pc.writeLengthOnFailure = true;
            pc.lengthOnFailure = c.lengthOnFailure;
            // Only the object's context (the one its listing used) may be
            // left open after a wait.
            auto onlyTheObjectsContextLeft = [&pc] {
                std::lock_guard<kit_sync::mutex> guard(pc.lock);
                for (SCARDCONTEXT open : pc.openContexts)
                    if (pc.listContexts.empty() || open != pc.listContexts.back())
                        return false;
                return true;
            };

            // A context of the object's own for each wait, whatever the
            // last wait's listing did with the previous one.
            auto freshContext = [&] {
                pc.fail(platform::pcsc::listReadersSlot, SCARD_S_SUCCESS);
                adm.resourceManagerDisconnect();
                ASSERT_EQ(0u, adm.resourceManagerConnect());
                pc.fail(platform::pcsc::listReadersSlot, c.listStatus);
            };

            // A context released twice may be another thread's by then: a
            // failed listing is released once, whatever length it reported.
            int stale = 0;
            auto releasedNothingTwice = [&] { return pc.staleReleases == stale; };

            freshContext();
            stale = pc.staleReleases;
            EXPECT_NE(0, adm.waitForCard(100, nullptr, 0));
            EXPECT_TRUE(releasedNothingTwice());
            EXPECT_TRUE(onlyTheObjectsContextLeft());

            freshContext();
            stale = pc.staleReleases;
            EXPECT_EQ(-1, adm.waitForCardInsert(100, kWindow, kMessage));
            EXPECT_TRUE(releasedNothingTwice());
            EXPECT_TRUE(onlyTheObjectsContextLeft());

            freshContext();
            stale = pc.staleReleases;
            EXPECT_EQ(-1, adm.waitForCardRemove(100, kWindow, kMessage));
            EXPECT_TRUE(releasedNothingTwice());
            EXPECT_TRUE(onlyTheObjectsContextLeft());

            EXPECT_TRUE(pc.waits.empty()) << "a wait was made without a reader";
            EXPECT_EQ(0, fake::threadsStarted());
            EXPECT_EQ(1, pc.references()) << "only the object's own reference";
            adm.resourceManagerDisconnect();
        }
        EXPECT_EQ(0u, pc.openContextCount());
        EXPECT_EQ(0, pc.references());
    }
}

} // namespace
