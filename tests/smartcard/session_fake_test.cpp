// The session object over an in-memory PC/SC library: what the real stack
// cannot provoke (a missing entry point, the library references, a reader
// list that grows between the calls) and the exact arguments passed.
#include "Kvarsel/CSCAdm.h"
#include "fake_pcsc.h"
#include "smartcard/pcsc_binding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::pcsc::entryPointNames;
using Lines = std::vector<std::string>;

constexpr std::uint32_t noService = 0x8010001D;
constexpr std::uint32_t openFailed = 0xFFFFFFFF;
const std::string twoReaders("Reader A\0Reader B\0", 18);

// Results and platform codes compared as the 32-bit words they are.
std::uint32_t word(unsigned long status) {
    return static_cast<std::uint32_t>(status);
}
std::uint32_t word(int status) {
    return static_cast<std::uint32_t>(status);
}
constexpr std::uint32_t code(LONG status) {
    return static_cast<std::uint32_t>(status);
}

class SessionFake : public ::testing::Test {
  protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override {
        EXPECT_EQ(lib().references(), 0) << "a library reference outlived its objects";
        EXPECT_EQ(lib().strayFrees, 0) << "a reference was given back that was never taken";
        EXPECT_EQ(lib().callsWhileUnloaded, 0) << "an entry point was called while unloaded";
    }
    static fake::Pcsc& lib() { return fake::pcsc(); }
};

// Each session method with the entry point it calls through; every entry
// point of the list has one (EveryEntryPointHasAMethodInTheTable).
struct Method {
    platform::pcsc::Slot slot;
    std::function<std::uint32_t(CSCAdm&)> call;
};

std::vector<Method> sessionMethods() {
    using namespace platform::pcsc;
    return {
        {establishContextSlot, [](CSCAdm& s) { return word(s.resourceManagerConnect()); }},
        {releaseContextSlot, [](CSCAdm& s) { return word(s.resourceManagerDisconnect()); }},
        {listReadersSlot,
         [](CSCAdm& s) {
             char* none = nullptr;
             unsigned long length = 0;
             return word(s.listReaders(&none, &length));
         }},
        {connectSlot,
         [](CSCAdm& s) {
             char reader[] = "Reader A";
             return word(s.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED));
         }},
        {disconnectSlot, [](CSCAdm& s) { return word(s.cardDisconnect(SCARD_LEAVE_CARD)); }},
        {beginTransactionSlot, [](CSCAdm& s) { return word(s.startTransaction()); }},
        {endTransactionSlot, [](CSCAdm& s) { return word(s.endTransaction(SCARD_LEAVE_CARD)); }},
        {statusSlot,
         [](CSCAdm& s) {
             unsigned long state = 0, protocol = 0, atrLength = 33;
             unsigned char atr[33];
             return word(s.cardState(&state, &protocol, atr, &atrLength));
         }},
        // The wait, on a context of its own, lists the readers first.
        {getStatusChangeSlot,
         [](CSCAdm& s) {
             s.resourceManagerConnect();
             return word(s.waitForCard(0, nullptr, 0));
         }},
        {transmitSlot,
         [](CSCAdm& s) {
             unsigned char command[] = {0x00, 0xA4, 0x04, 0x00}, response[2];
             unsigned long commandLength = sizeof command, responseLength = sizeof response;
             return word(
                 s.transmit(SCARD_PROTOCOL_T1, command, &commandLength, response, &responseLength));
         }},
    };
}

bool calledThrough(const Lines& calls, platform::pcsc::Slot slot) {
    std::string name = std::string(pcsc_double::pcscLiteNames[slot]) + " ";
    for (const std::string& line : calls) {
        if (line.compare(0, name.size(), name) == 0)
            return true;
    }
    return false;
}

TEST_F(SessionFake, EveryEntryPointHasAMethodInTheTable) {
    std::vector<int> covered(platform::pcsc::slotCount, 0);
    for (const Method& m : sessionMethods())
        ++covered[m.slot];
    for (int slot = 0; slot < platform::pcsc::slotCount; ++slot)
        EXPECT_EQ(covered[slot], 1) << entryPointNames[slot];
}

// An entry point just added to the list, before the fake has a behaviour
// for it, is made by the doubles' core: callable in-process, recorded with
// every argument, scriptable by its name.
TEST_F(SessionFake, AnEntryPointWithoutABehaviourRecordsItsArgumentsAndAnswersItsScript) {
    using namespace platform::pcsc;
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u); // calls are made with the library loaded
    auto connect = fake::recordedEntryPoint<connectSlot>();
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    EXPECT_EQ(connect(0x1000, "Reader A", SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &card, nullptr),
              SCARD_S_SUCCESS);
    lib().fail(entryPointNames[connectSlot], SCARD_E_NO_SMARTCARD);
    EXPECT_EQ(connect(0x1000, nullptr, 0, 0, nullptr, &protocol), SCARD_E_NO_SMARTCARD);
    EXPECT_EQ(lib().calls, (Lines{"SCardConnect 4096 Reader A 2 2 set null",
                                  "SCardConnect 4096 null 0 0 null set"}));
}

TEST_F(SessionFake, NothingIsCalledBeforeASuccessfulOpen) {
    CSCAdm session;
    for (const Method& m : sessionMethods())
        EXPECT_EQ(m.call(session), noService) << entryPointNames[m.slot];

    lib().loadable = false;
    EXPECT_EQ(word(session.open()), openFailed);
    for (const Method& m : sessionMethods())
        EXPECT_EQ(m.call(session), noService) << entryPointNames[m.slot];
    EXPECT_TRUE(lib().calls.empty());
    EXPECT_EQ(lib().loads, 0);
}

TEST_F(SessionFake, OpenLooksUpEveryNameInSlotOrder) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    EXPECT_EQ(lib().lookups, Lines(std::begin(entryPointNames), std::end(entryPointNames)));
    EXPECT_EQ(lib().loads, 1);
}

TEST_F(SessionFake, AMissingEntryPointIsNeverCalled) {
    for (const Method& missing : sessionMethods()) {
        fake::reset();
        lib().missingNames = {entryPointNames[missing.slot]};
        CSCAdm session;
        ASSERT_EQ(session.open(), 0u) << "open succeeds although a name is missing";
        for (const Method& m : sessionMethods()) {
            lib().calls.clear();
            // A listing on a context that is not open fails, and a failed
            // listing releases the context: two calls.
            size_t calls =
                m.slot == platform::pcsc::listReadersSlot && lib().openContexts.empty() ? 2 : 1;
            std::uint32_t status = m.call(session);
            bool wait = m.slot == platform::pcsc::getStatusChangeSlot;
            if (m.slot == missing.slot) {
                EXPECT_EQ(status, noService) << entryPointNames[m.slot];
                EXPECT_FALSE(calledThrough(lib().calls, m.slot)) << entryPointNames[m.slot];
                if (!wait) { // the wait's other calls come first
                    EXPECT_TRUE(lib().calls.empty()) << entryPointNames[m.slot];
                }
            } else if (wait) {
                // It waits once it has a context and the readers.
                bool canWait = missing.slot != platform::pcsc::establishContextSlot &&
                               missing.slot != platform::pcsc::listReadersSlot;
                EXPECT_EQ(calledThrough(lib().calls, m.slot), canWait)
                    << entryPointNames[missing.slot];
            } else {
                EXPECT_EQ(lib().calls.size(), calls) << entryPointNames[m.slot];
            }
        }
    }
}

TEST_F(SessionFake, EachOpenIsGivenBackOnceByTheObjectThatMadeIt) {
    {
        CSCAdm twice;
        ASSERT_EQ(twice.open(), 0u);
        ASSERT_EQ(twice.open(), 0u);
        EXPECT_EQ(lib().references(), 2);
    }
    EXPECT_EQ(lib().frees, 2);

    fake::reset();
    CSCAdm first;
    auto second = std::make_unique<CSCAdm>();
    ASSERT_EQ(first.open(), 0u);
    ASSERT_EQ(second->open(), 0u);
    {
        CSCAdm copy(first);
        CSCAdm neverOpened;
        neverOpened = first;
    }
    EXPECT_EQ(lib().frees, 0) << "a copy or an object that never opened gave a reference back";
    second.reset();
    EXPECT_EQ(lib().references(), 1);
    EXPECT_EQ(word(first.resourceManagerConnect()), 0u) << "still bound for the other object";
}

TEST_F(SessionFake, TheLastReferenceUnbindsTheTable) {
    CSCAdm bystander; // constructed before any open
    {
        CSCAdm opener;
        ASSERT_EQ(opener.open(), 0u);
        EXPECT_EQ(word(bystander.resourceManagerConnect()), 0u) << "bound for every object";
    }
    EXPECT_EQ(lib().references(), 0);
    lib().calls.clear();
    for (const Method& m : sessionMethods())
        EXPECT_EQ(m.call(bystander), noService) << entryPointNames[m.slot];
    EXPECT_TRUE(lib().calls.empty());
}

TEST_F(SessionFake, AFailedOpenKeepsEarlierReferences) {
    CSCAdm opened;
    ASSERT_EQ(opened.open(), 0u);
    {
        CSCAdm failing;
        lib().loadable = false;
        EXPECT_EQ(word(failing.open()), openFailed);
    }
    EXPECT_EQ(lib().references(), 1);
    EXPECT_EQ(word(opened.resourceManagerConnect()), 0u);
}

TEST_F(SessionFake, AThreadReferenceOutlivesTheObjects) {
    EXPECT_FALSE(kvarsel::acquireLibraryReference()) << "nothing to hold while nothing is bound";
    EXPECT_EQ(lib().loads, 0);
    {
        CSCAdm opener;
        ASSERT_EQ(opener.open(), 0u);
        ASSERT_TRUE(kvarsel::acquireLibraryReference());
    }
    EXPECT_EQ(lib().references(), 1);
    EXPECT_NE(kvarsel::pcscEntryPoints().getStatusChange, nullptr);
    kvarsel::releaseLibraryReference();
    EXPECT_EQ(lib().references(), 0);
    EXPECT_EQ(kvarsel::pcscEntryPoints().getStatusChange, nullptr);
    kvarsel::releaseLibraryReference(); // one too many: nothing to give back
}

// The last opener goes while another object (or a copy of it) is inside a
// call: the call returns the platform's status, the library's last
// reference goes only when it returns, and later calls find nothing bound.
// A second open and close during the same call changes nothing of that.
TEST_F(SessionFake, ACallUnderWayKeepsTheLibraryUntilItReturns) {
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "a copy waits" : "a second object waits");
        fake::reset();
        auto opener = std::make_unique<CSCAdm>();
        ASSERT_EQ(opener->open(), 0u);
        ASSERT_EQ(opener->resourceManagerConnect(), 0u);
        std::unique_ptr<CSCAdm> waiter(copy ? new CSCAdm(*opener) : new CSCAdm);
        if (!copy) {
            ASSERT_EQ(waiter->resourceManagerConnect(), 0u);
        }
        int referencesAfterDestruction = -1, referencesAfterSecondOpener = -1;
        lib().duringStatusChange = [&] {
            opener.reset();
            referencesAfterDestruction = lib().references();
            {
                CSCAdm another;
                EXPECT_EQ(another.open(), 0u);
                EXPECT_EQ(another.startTransaction(), 0u) << "bound again for the new opener";
            }
            referencesAfterSecondOpener = lib().references();
        };
        EXPECT_EQ(word(waiter->waitForCard(100, nullptr, 0)), code(SCARD_E_TIMEOUT));
        EXPECT_EQ(referencesAfterDestruction, 1) << "the library went under the call";
        EXPECT_EQ(referencesAfterSecondOpener, 1) << "the library went under the call";
        EXPECT_EQ(lib().references(), 0) << "the last reference outlived the call";
        lib().calls.clear();
        EXPECT_EQ(word(waiter->resourceManagerDisconnect()), noService);
        EXPECT_TRUE(lib().calls.empty());
    }
}

TEST_F(SessionFake, ContextIsEstablishedForTheUserAndKeptAfterRelease) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    EXPECT_EQ(session.resourceManagerConnect(), 0u);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
    char* none = nullptr;
    unsigned long length = 0;
    // The listing uses the released value, fails on it as the platform does,
    // and a failed listing releases the context.
    EXPECT_EQ(word(session.listReaders(&none, &length)), code(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(lib().calls, (Lines{"SCardEstablishContext 0 null null", "SCardReleaseContext 4096",
                                  "SCardListReaders 4096 null null", "SCardReleaseContext 4096"}));
}

// Connecting again replaces the context: the new one is established first,
// then the one this object established before is released. A failed
// connect keeps the held one (the platform clears its output).
TEST_F(SessionFake, ConnectingAgainReleasesTheEarlierContextAndAFailureKeepsIt) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(session.resourceManagerConnect(), 0u);
    EXPECT_EQ(lib().calls,
              (Lines{"SCardEstablishContext 0 null null", "SCardEstablishContext 0 null null",
                     "SCardReleaseContext 4096", "SCardEstablishContext 0 null null",
                     "SCardReleaseContext 4097"}));
    lib().fail(platform::pcsc::establishContextSlot, SCARD_E_NO_SERVICE);
    EXPECT_EQ(word(session.resourceManagerConnect()), code(SCARD_E_NO_SERVICE));
    lib().fail(platform::pcsc::establishContextSlot, SCARD_S_SUCCESS);
    lib().calls.clear();
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
    EXPECT_EQ(lib().calls, Lines{"SCardReleaseContext 4098"}) << "the held context was lost";
}

// A copy shares its source's context. Only the object that established it
// releases it on connecting again; one released already (by a copy's
// disconnect) is never released a second time.
TEST_F(SessionFake, ACopysConnectLeavesTheSharedContextToTheObjectThatEstablishedIt) {
    CSCAdm source;
    ASSERT_EQ(source.open(), 0u);
    ASSERT_EQ(source.resourceManagerConnect(), 0u); // 4096
    CSCAdm copy(source);
    lib().calls.clear();
    ASSERT_EQ(copy.resourceManagerConnect(), 0u);   // 4097, its own
    ASSERT_EQ(source.resourceManagerConnect(), 0u); // 4098, gives back 4096
    EXPECT_EQ(lib().calls,
              (Lines{"SCardEstablishContext 0 null null", "SCardEstablishContext 0 null null",
                     "SCardReleaseContext 4096"}));

    CSCAdm second(source); // shares 4098
    lib().calls.clear();
    EXPECT_EQ(second.resourceManagerDisconnect(), 0u);
    ASSERT_EQ(source.resourceManagerConnect(), 0u); // 4099; 4098 is gone already
    EXPECT_EQ(lib().calls,
              (Lines{"SCardReleaseContext 4098", "SCardEstablishContext 0 null null"}));
    lib().calls.clear();
    EXPECT_EQ(copy.resourceManagerDisconnect(), 0u);
    EXPECT_EQ(source.resourceManagerDisconnect(), 0u);
    EXPECT_EQ(lib().calls, (Lines{"SCardReleaseContext 4097", "SCardReleaseContext 4099"}));
}

// (unsigned long)-1 is the platform's "allocate for me": the list or ATR
// would go to a block the caller cannot free (or over its buffer). Refused
// before any call, with nothing changed and the context kept.
TEST_F(SessionFake, AnAllocateForMeLengthIsRefusedAndChangesNothing) {
    const unsigned long allocate = static_cast<unsigned long>(-1);
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);
    char reader[] = "Reader A";
    ASSERT_EQ(session.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED), 0);
    lib().calls.clear();

    char area[32];
    std::memset(area, '#', sizeof area);
    for (char* buffer : {static_cast<char*>(nullptr), area}) {
        char* readers = buffer;
        unsigned long length = allocate;
        EXPECT_EQ(word(session.listReaders(&readers, &length)), code(SCARD_E_INVALID_PARAMETER));
        EXPECT_EQ(readers, buffer);
        EXPECT_EQ(length, allocate);
    }
    EXPECT_EQ(std::string(area, sizeof area), std::string(sizeof area, '#'));

    unsigned long state = 7, protocol = 7, atrLength = allocate;
    unsigned char atr[33];
    std::memset(atr, 0xEE, sizeof atr);
    EXPECT_EQ(word(session.cardState(&state, &protocol, atr, &atrLength)),
              code(SCARD_E_INVALID_PARAMETER));
    EXPECT_EQ(atrLength, allocate);
    EXPECT_EQ(state, 7u);
    EXPECT_EQ(std::vector<unsigned char>(atr, atr + sizeof atr),
              std::vector<unsigned char>(sizeof atr, 0xEE));
    EXPECT_TRUE(lib().calls.empty());

    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
    EXPECT_EQ(lib().calls, Lines{"SCardReleaseContext 4096"}) << "the context was kept";
}

TEST_F(SessionFake, ConnectPassesShareModeBeforeProtocolsAndKeepsTheFlag) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    EXPECT_EQ(session.getCardConnected(), 0);
    session.resourceManagerConnect();
    char reader[] = "Reader B";
    ASSERT_EQ(
        session.cardConnect(reader, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_SHARE_EXCLUSIVE),
        0);
    EXPECT_EQ(lib().calls.back(), "SCardConnect 4096 Reader B 1 3");
    EXPECT_EQ(session.getCardConnected(), 1);

    lib().fail(platform::pcsc::connectSlot, SCARD_E_NO_SMARTCARD);
    EXPECT_EQ(session.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(session.getCardConnected(), 1) << "a failed connect keeps the earlier flag";

    lib().fail(platform::pcsc::disconnectSlot, SCARD_E_INVALID_HANDLE);
    EXPECT_EQ(session.cardDisconnect(SCARD_LEAVE_CARD), static_cast<int>(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(session.getCardConnected(), 1) << "a failed disconnect keeps the flag";

    lib().calls.clear();
    session.setCardDisconnected();
    EXPECT_EQ(session.getCardConnected(), 0);
    EXPECT_TRUE(lib().calls.empty());
    lib().fail(platform::pcsc::disconnectSlot, SCARD_S_SUCCESS);
    EXPECT_EQ(session.cardDisconnect(SCARD_UNPOWER_CARD), 0);
    EXPECT_EQ(lib().calls, Lines{"SCardDisconnect 8192 2"})
        << "the flag is not consulted, and the failed connect left the handle";
}

TEST_F(SessionFake, ACopySharesTheHandlesButNotTheFlag) {
    CSCAdm source;
    ASSERT_EQ(source.open(), 0u);
    source.resourceManagerConnect();
    char reader[] = "Reader A";
    ASSERT_EQ(source.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED), 0);

    CSCAdm copy(source);
    CSCAdm assigned(0);
    assigned = source;
    lib().calls.clear();
    EXPECT_EQ(copy.cardDisconnect(SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(assigned.startTransaction(), 0u);
    EXPECT_EQ(assigned.endTransaction(SCARD_RESET_CARD), 0u);
    EXPECT_EQ(lib().calls, (Lines{"SCardDisconnect 8192 0", "SCardBeginTransaction 8192",
                                  "SCardEndTransaction 8192 1"}));
    EXPECT_EQ(copy.getCardConnected(), 0);
    EXPECT_EQ(source.getCardConnected(), 1);
    EXPECT_EQ(assigned.getCardConnected(), 1);
}

TEST_F(SessionFake, NewObjectsStartDisconnectedWithNoTransmitTime) {
    CSCAdm many[3];
    for (CSCAdm& s : many) {
        EXPECT_EQ(s.getCardConnected(), 0);
        EXPECT_EQ(s.getTransmitTime(), 0);
    }
}

TEST_F(SessionFake, CardStateDropsTheNameAndPassesTheCallersBuffers) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    session.resourceManagerConnect();
    char reader[] = "Reader A";
    session.cardConnect(reader, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED);

    unsigned long state = 0, protocol = 0, atrLength = 33;
    unsigned char atr[33] = {};
    ASSERT_EQ(session.cardState(&state, &protocol, atr, &atrLength), 0);
    EXPECT_EQ(lib().calls.back(), "SCardStatus 8192 256");
    EXPECT_EQ(state, static_cast<unsigned long>(SCARD_SPECIFIC));
    EXPECT_EQ(protocol, static_cast<unsigned long>(SCARD_PROTOCOL_T1));
    ASSERT_EQ(atrLength, 4u);
    EXPECT_EQ(atr[0], 0x3B);

    atrLength = 2;
    EXPECT_EQ(session.cardState(&state, &protocol, atr, &atrLength),
              static_cast<int>(SCARD_E_INSUFFICIENT_BUFFER));
}

// The reader listing, one row per situation: the lists the platform has at
// each of its listing calls, the caller's two steps, and what comes back.
struct ListingCase {
    const char* name;
    std::vector<std::string> lists; // at the platform's listing calls, in turn
    std::vector<LONG> listStatuses; // per platform listing call
    LONG releaseStatus;
    std::uint32_t expected; // the fill call's result
    bool released;          // the fill call released the context
    bool written;           // the buffer holds the list afterwards
};

void PrintTo(const ListingCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderListing : public SessionFake, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ReaderListing, FillsOnlyWhatFits) {
    const ListingCase& c = GetParam();
    lib().readerLists = c.lists;
    lib().listStatuses = c.listStatuses;
    lib().fail(platform::pcsc::releaseContextSlot, c.releaseStatus);
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    session.resourceManagerConnect();

    // Step one: the size query writes the length and nothing else.
    char* buffer = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(session.listReaders(&buffer, &length), 0u);
    EXPECT_EQ(buffer, nullptr);
    ASSERT_EQ(length, c.lists[0].size() + 1);

    // Step two: a buffer of that size, guarded on both sides.
    std::vector<char> memory(length + 2, '#');
    buffer = memory.data() + 1;
    lib().calls.clear();
    EXPECT_EQ(session.listReaders(&buffer, &length), c.expected);
    bool released = !lib().calls.empty() && lib().calls.back() == "SCardReleaseContext 4096";
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(memory.front(), '#');
    EXPECT_EQ(memory.back(), '#') << "written past the caller's buffer";
    const std::string& current = c.lists.back();
    if (c.written) {
        EXPECT_EQ(std::string(buffer, length), current + '\0');
    } else {
        EXPECT_EQ(std::string(memory.begin() + 1, memory.end() - 1),
                  std::string(memory.size() - 2, '#'))
            << "a buffer that does not fit the list was written";
        if (c.expected == code(SCARD_E_INSUFFICIENT_BUFFER)) {
            EXPECT_EQ(length, current.size() + 1) << "the new size comes back";
        }
    }
}

const std::string oneReader("Reader A\0", 9);
constexpr LONG ok = SCARD_S_SUCCESS;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderListing,
    ::testing::Values(ListingCase{"Unchanged", {twoReaders}, {}, ok, 0, false, true},
                      ListingCase{"GrownBeforeTheFill",
                                  {oneReader, twoReaders},
                                  {},
                                  ok,
                                  code(SCARD_E_INSUFFICIENT_BUFFER),
                                  false,
                                  false},
                      ListingCase{"GrownBetweenTheMethodsOwnCalls",
                                  {oneReader, oneReader, twoReaders},
                                  {},
                                  ok,
                                  code(SCARD_E_INSUFFICIENT_BUFFER),
                                  false,
                                  false},
                      ListingCase{
                          "ShrunkBeforeTheFill", {twoReaders, oneReader}, {}, ok, 0, false, true},
                      ListingCase{"SizeQueryFailsReleaseSucceeds",
                                  {twoReaders},
                                  {ok, SCARD_E_NO_READERS_AVAILABLE},
                                  ok,
                                  0,
                                  true,
                                  false},
                      ListingCase{"FillFailsReleaseFails",
                                  {twoReaders},
                                  {ok, ok, SCARD_F_COMM_ERROR},
                                  SCARD_E_INVALID_HANDLE,
                                  code(SCARD_E_INVALID_HANDLE),
                                  true,
                                  false}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

TEST_F(SessionFake, AFailedSizeQueryReleasesTheContextAndReportsTheRelease) {
    lib().listStatuses = {SCARD_E_NO_READERS_AVAILABLE};
    lib().fail(platform::pcsc::releaseContextSlot, SCARD_E_INVALID_HANDLE);
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    session.resourceManagerConnect();
    char* buffer = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(word(session.listReaders(&buffer, &length)), code(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(lib().calls.back(), "SCardReleaseContext 4096");
}

TEST_F(SessionFake, ListingWithoutALengthVariableCallsNothing) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    char* buffer = nullptr;
    EXPECT_EQ(word(session.listReaders(&buffer, nullptr)), code(SCARD_E_INVALID_PARAMETER));
    EXPECT_EQ(word(session.listReaders(nullptr, nullptr)), code(SCARD_E_INVALID_PARAMETER));
    EXPECT_TRUE(lib().calls.empty());
}

} // namespace
