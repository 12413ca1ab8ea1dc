// The session object against a real PC/SC stack: a private pcscd with the
// virtual reader driver, and our own virtual card (or the packaged vicc).
#include "Kvarsel/CSCAdm.h"
#include "smartcard/pcsc_binding.h"
#include "pcsc_stack.h"
#include "virtual_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kit::Bytes;

const std::string readerList =
    kit::PcscStack::readerName(0) + '\0' + kit::PcscStack::readerName(1) + '\0' + '\0';

class RealStack : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(stack.start()) << stack.error(); }

    // Puts the card into slot 0 and waits until pcscd has powered it.
    void insertCard() {
        ASSERT_TRUE(card.insert(stack.port(0)));
        ASSERT_TRUE(stack.waitForCard(0, true)) << stack.log();
    }

    // An open session with a context, listed and connected to slot 0.
    void connect(CSCAdm& session) {
        ASSERT_EQ(session.open(), 0u);
        ASSERT_EQ(session.resourceManagerConnect(), 0u);
        std::string name = kit::PcscStack::readerName(0);
        ASSERT_EQ(session.cardConnect(&name[0], SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                      SCARD_SHARE_SHARED),
                  0);
    }

    kit::PcscStack stack; // declared first: stopped after the card is out
    kit::VirtualCard card;
};

TEST_F(RealStack, SessionFromContextToRelease) {
    insertCard();
    card.setResponder([](const Bytes& command) {
        return command[1] == 0x84 ? Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00} : Bytes{0x6D, 0x00};
    });
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);

    char* readers = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(session.listReaders(&readers, &length), 0u);
    ASSERT_EQ(length, readerList.size());
    std::string buffer(length, '#');
    readers = &buffer[0];
    ASSERT_EQ(session.listReaders(&readers, &length), 0u);
    EXPECT_EQ(buffer, readerList);

    ASSERT_EQ(
        session.cardConnect(readers, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED), 0);
    EXPECT_EQ(session.getCardConnected(), 1);

    unsigned long state = 0, protocol = 0, atrLength = 33;
    unsigned char atr[33] = {};
    ASSERT_EQ(session.cardState(&state, &protocol, atr, &atrLength), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLength), kit::VirtualCard::defaultAtr());
    EXPECT_EQ(protocol, static_cast<unsigned long>(SCARD_PROTOCOL_T1));
    EXPECT_TRUE(state & SCARD_PRESENT) << std::hex << state;

    // A command through the bound table's transmit slot, on a handle of the
    // test's own (the session's handle is its own business); it waits for
    // no transaction, since the session's ends first.
    kvarsel::PcscEntryPoints pcsc = kvarsel::pcscEntryPoints();
    ASSERT_NE(pcsc.transmit, nullptr);
    SCARDCONTEXT context = 0;
    ASSERT_EQ(pcsc.establishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), 0);
    SCARDHANDLE other = 0;
    DWORD otherProtocol = 0;
    ASSERT_EQ(pcsc.connect(context, readers, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &other,
                           &otherProtocol),
              0);
    SCARD_IO_REQUEST request{otherProtocol, sizeof(SCARD_IO_REQUEST)};
    unsigned char command[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    unsigned char response[258];
    DWORD responseLength = sizeof response;

    ASSERT_EQ(session.startTransaction(), 0u);
    EXPECT_EQ(session.endTransaction(SCARD_LEAVE_CARD), 0u);

    ASSERT_EQ(
        pcsc.transmit(other, &request, command, sizeof command, nullptr, response, &responseLength),
        0);
    EXPECT_EQ(Bytes(response, response + responseLength),
              (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}));
    EXPECT_EQ(card.commands(), std::vector<Bytes>{Bytes(command, command + sizeof command)});
    EXPECT_EQ(pcsc.disconnect(other, SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(pcsc.releaseContext(context), 0);

    EXPECT_EQ(session.cardDisconnect(SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(session.getCardConnected(), 0);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
}

TEST_F(RealStack, AnEmptyReaderRefusesTheConnectAndAFailedConnectKeepsTheFlag) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);
    std::string empty = kit::PcscStack::readerName(0);
    EXPECT_EQ(session.cardConnect(&empty[0], SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(session.getCardConnected(), 0);

    insertCard();
    connect(session);
    EXPECT_EQ(session.getCardConnected(), 1);
    std::string other = kit::PcscStack::readerName(1);
    EXPECT_EQ(session.cardConnect(&other[0], SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_NO_SMARTCARD));
    char unknown[] = "No Such Reader";
    EXPECT_EQ(session.cardConnect(unknown, SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED),
              static_cast<int>(SCARD_E_UNKNOWN_READER));
    EXPECT_EQ(session.getCardConnected(), 1) << "failed connects keep the earlier flag";
    EXPECT_EQ(session.cardDisconnect(SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
}

// Connecting again gives the earlier context back: many connects stay
// within pcscd's limit of contexts per process (about 200), and another
// object still gets one.
TEST_F(RealStack, RepeatedConnectsHoldOneContext) {
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(session.resourceManagerConnect(), 0u) << "connect " << i;
    CSCAdm other;
    EXPECT_EQ(other.resourceManagerConnect(), 0u);
    char* readers = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(session.listReaders(&readers, &length), 0u);
    EXPECT_EQ(length, readerList.size());
    EXPECT_EQ(other.resourceManagerDisconnect(), 0u);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
}

TEST_F(RealStack, ARemovedCardIsReportedByTheState) {
    insertCard();
    CSCAdm session;
    connect(session);
    card.remove();
    ASSERT_TRUE(stack.waitForCard(0, false));
    unsigned long state = 0, protocol = 0, atrLength = 33;
    unsigned char atr[33];
    EXPECT_EQ(session.cardState(&state, &protocol, atr, &atrLength),
              static_cast<int>(SCARD_W_REMOVED_CARD));
    EXPECT_EQ(session.getCardConnected(), 1) << "the flag follows the calls, not the card";
    session.cardDisconnect(SCARD_LEAVE_CARD);
    EXPECT_EQ(session.resourceManagerDisconnect(), 0u);
}

TEST_F(RealStack, ACopyDisconnectingEndsTheConnectionForBoth) {
    insertCard();
    CSCAdm source;
    connect(source);
    CSCAdm copy(source);
    EXPECT_EQ(copy.cardDisconnect(SCARD_LEAVE_CARD), 0);
    EXPECT_EQ(source.getCardConnected(), 1);
    EXPECT_EQ(source.startTransaction(), static_cast<unsigned long>(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(source.cardDisconnect(SCARD_LEAVE_CARD), static_cast<int>(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(source.resourceManagerDisconnect(), 0u);
}

// A child process with its standard input and output on pipes and
// `extraEnvironment` added to this process's; killed and reaped by the
// destructor if it has not ended.
class Child {
  public:
    Child(std::vector<std::string> argv, std::vector<std::string> extraEnvironment) {
        std::vector<char*> args, environment;
        for (std::string& a : argv)
            args.push_back(&a[0]);
        args.push_back(nullptr);
        for (std::string& e : extraEnvironment)
            environment.push_back(&e[0]);
        for (char** e = environ; *e; ++e)
            environment.push_back(*e);
        environment.push_back(nullptr);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execve(args[0], args.data(), environment.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (toChild_ >= 0)
            close(toChild_);
        if (fromChild_ >= 0)
            close(fromChild_);
    }

    // The next line the child prints, without its newline; empty when none
    // comes within timeoutMs or the child closed its output.
    std::string readLine(int timeoutMs = 20000) {
        std::string line;
        for (;;) {
            pollfd ready{fromChild_, POLLIN, 0};
            char c;
            if (poll(&ready, 1, timeoutMs) != 1 || read(fromChild_, &c, 1) != 1 || c == '\n')
                return line;
            line += c;
        }
    }
    void writeLine(const std::string& text) {
        std::string line = text + '\n';
        EXPECT_EQ(write(toChild_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    // The wait status once the child has ended (bounded: 20 s).
    int wait() {
        for (int i = 0; i < 2000; ++i) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            usleep(10000);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};

// The object that opened the library is destroyed while another object (or
// a copy of it) is inside waitForCard on another thread: the wait goes on
// to the platform's answer, and the library is unmapped once it returns.
class UnloadRace : public RealStack, public ::testing::WithParamInterface<const char*> {
  protected:
    // pcscd's debug log shows when the host's wait has reached it.
    void SetUp() override {
        stack.logClientCommands();
        RealStack::SetUp();
    }
};

TEST_P(UnloadRace, TheWaitEndsWithThePlatformsStatusAndTheLibraryGoesAfterIt) {
    const std::string waitCommand = "CMD_WAIT_READER_STATE_CHANGE";
    size_t waitsBefore = stack.logCount(waitCommand);
    // The library goes with the contexts it allocated still open (nothing
    // can release them once it is gone); a leak check would report those.
    std::string asanOptions = "ASAN_OPTIONS=detect_leaks=0";
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        asanOptions = std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0";
    Child host({UNLOAD_RACE_HOST, GetParam()}, {asanOptions});
    ASSERT_EQ(host.readLine(), "waiting");
    ASSERT_TRUE(stack.waitForLog(waitCommand, waitsBefore + 1)) << stack.log();
    host.writeLine("go");
    ASSERT_EQ(host.readLine(), "destroyed");
    insertCard();
    EXPECT_EQ(host.readLine(), "status 00000000") << "the card's arrival, as pcscd reported it";
    EXPECT_EQ(host.readLine(), "library unmapped");
    int status = host.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status << (WIFSIGNALED(status) ? " (signal)" : "");
}

INSTANTIATE_TEST_SUITE_P(SecondObjectOrCopy, UnloadRace, ::testing::Values("second", "copy"));

// Without readers the listing fails: the method gives the context up and
// reports the release's status, which succeeds.
TEST(RealStackWithoutReaders, AFailedListingReleasesTheContext) {
    kit::PcscStack stack;
    ASSERT_TRUE(stack.start(false)) << stack.error();
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    ASSERT_EQ(session.resourceManagerConnect(), 0u);
    char* readers = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(session.listReaders(&readers, &length), 0u)
        << "the release's status, not the listing's";
    EXPECT_EQ(session.resourceManagerDisconnect(),
              static_cast<unsigned long>(SCARD_E_INVALID_HANDLE))
        << "the context was released already";
}

// No daemon serves this process's socket: the platform's status comes back
// unchanged.
TEST(RealStackWithoutService, TheContextFailsWithNoService) {
    kit::PcscStack::socketPath();
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    EXPECT_EQ(session.resourceManagerConnect(), static_cast<unsigned long>(SCARD_E_NO_SERVICE));
}

// The packaged emulator works with the same private stack.
TEST_F(RealStack, TheViccCardAnswersASelect) {
    kit::ViccCard vicc;
    if (!vicc.start(stack.port(1)))
        GTEST_SKIP() << "vicc is not installed";
    ASSERT_TRUE(stack.waitForCard(1, true, 15000)) << stack.log();
    kvarsel::PcscEntryPoints pcsc;
    CSCAdm session;
    ASSERT_EQ(session.open(), 0u);
    pcsc = kvarsel::pcscEntryPoints();
    SCARDCONTEXT context = 0;
    ASSERT_EQ(pcsc.establishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), 0);
    std::string name = kit::PcscStack::readerName(1);
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    ASSERT_EQ(pcsc.connect(context, name.c_str(), SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol),
              0);
    SCARD_IO_REQUEST request{protocol, sizeof(SCARD_IO_REQUEST)};
    unsigned char select[] = {0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00};
    unsigned char response[258];
    DWORD length = sizeof response;
    ASSERT_EQ(pcsc.transmit(handle, &request, select, sizeof select, nullptr, response, &length),
              0);
    ASSERT_GE(length, 2u);
    EXPECT_EQ(response[length - 2], 0x90)
        << "status word " << std::hex << int(response[length - 2]) << int(response[length - 1]);
    pcsc.disconnect(handle, SCARD_LEAVE_CARD);
    pcsc.releaseContext(context);
}

} // namespace
