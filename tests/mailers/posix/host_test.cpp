// The hand-off inside hosts that are not plain programs: hosts that handle
// SIGCHLD in each way a program may, hosts with descriptors that are not
// close-on-exec, and helpers that hang or leave children behind. Every
// helper is a stand-in script that records what it saw.
#include "mailers/mail_handoff.h"
#include "descriptors.h"
#include "platform/process.h"
#include "hand_off.h"
#include "linux/folder_wait.h"
#include "recording_composer.h"
#include "route_needs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kHostFd = 200; // the host's own, not close-on-exec

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Waits (bounded) until the file exists.
bool appears(const std::string& file) {
    return test_support::waitInFolder(
        fs::path(file).parent_path().string(), [&] { return fs::exists(file); }, 5000);
}

// Stops the processes whose numbers the file lists, one a line.
void stopProcessIn(const std::string& pidFile) {
    std::istringstream pids(readFile(pidFile));
    for (int pid; pids >> pid;)
        kill(pid, SIGKILL);
}

class Host : public ::testing::Test {
  protected:
    RecordingComposer composer;
    std::string bin = composer.workDir() + "/bin";
    std::string records = composer.workDir() + "/records";
    std::string pidFile = composer.workDir() + "/pid";
    ScopedEnv path{"PATH", (bin + ":" + composer.binDir() + ":/usr/bin:/bin").c_str()};
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    int hostPipe = -1; // read end of the pipe whose write end is kHostFd
    int savedLimit = handoff::handOverWaitMs();

    void SetUp() override {
        fs::create_directories(bin);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(dup2(fds[1], kHostFd), kHostFd); // inherited by a plain fork+exec
        close(fds[1]);
        hostPipe = fds[0];
        fcntl(hostPipe, F_SETFD, FD_CLOEXEC);
        handler(true);
        client("");
        for (const char* tool : {"zenity", "kdialog", "xmessage"})
            script(tool, "echo " + std::string(tool) + " >> '" + records + "'\nexit 0\n");
    }
    void TearDown() override {
        close(kHostFd);
        close(hostPipe);
        stopProcessIn(pidFile);
        handoff::setHandOverWaitMs(savedLimit);
    }
    // A stand-in that first records whether it holds the host's descriptor.
    void script(const std::string& name, const std::string& body) {
        writeFile(bin + "/" + name, "#!/bin/sh\n[ -e /proc/$$/fd/" + std::to_string(kHostFd) +
                                        " ] && echo 'leak " + name + "' >> '" + records + "'\n" +
                                        body);
        fs::permissions(bin + "/" + name, fs::perms::owner_all);
    }
    // xdg-mime names the composer's entry, or nothing (no client).
    void handler(bool present) { script("xdg-mime", present ? "echo kit-recorder.desktop\n" : ""); }
    // The client: body first, then the recording composer.
    void client(const std::string& body) {
        script("xdg-email", body + "exec '" + composer.binDir() + "/xdg-email' \"$@\"\n");
    }
    std::string recorded() const { return readFile(records); }

    std::string logFile() {
        std::string file = composer.workDir() + "/Install.log";
        writeFile(file, "log\n");
        return file;
    }
};

// The host's SIGCHLD handling for one scope.
class HostSigchld {
  public:
    HostSigchld(void (*handler)(int), int flags) {
        struct sigaction action = {};
        action.sa_handler = handler;
        action.sa_flags = flags;
        sigemptyset(&action.sa_mask);
        sigaction(SIGCHLD, &action, &saved_);
    }
    ~HostSigchld() { sigaction(SIGCHLD, &saved_, nullptr); }
    HostSigchld(const HostSigchld&) = delete;
    HostSigchld& operator=(const HostSigchld&) = delete;

  private:
    struct sigaction saved_;
};

void reapEveryChild(int) {
    int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

// Whatever the host does with SIGCHLD, the message arrives, and a failure
// is shown once, by the first dialog tool, and not again on standard error.
TEST_F(Host, AnySigchldHandling) {
    struct Row {
        const char* what;
        void (*handler)(int);
        int flags;
    } rows[] = {
        {"the default", SIG_DFL, 0},
        {"ignored", SIG_IGN, 0},
        {"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT},
        {"a handler reaping every child", reapEveryChild, 0},
        {"a handler reaping every child, calls restarted", reapEveryChild, SA_RESTART},
    };
    std::string file = logFile();
    size_t calls = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HostSigchld host(row.handler, row.flags);
        HandOffOutcome sent = handOffFiles({file});
        EXPECT_EQ(sent.bind, 0);
        EXPECT_EQ(sent.handOff, 0);
        EXPECT_EQ(sent.errors, "");
        std::vector<std::vector<std::string>> made = composer.calls();
        calls += sent.handOff == 0 ? 1 : 0;
        EXPECT_EQ(made.size(), calls);
        if (!made.empty()) {
            EXPECT_EQ(made.back().back(), staged(file));
        }

        fs::remove(records);
        handler(false);
        ScopedEnv desktop("DISPLAY", ":kit-test");
        HandOffOutcome failed = handOffFiles({file});
        handler(true);
        EXPECT_EQ(failed.bind, -1);
        EXPECT_EQ(failed.errors, "");
        EXPECT_EQ(recorded(), "zenity\n") << "the notice, once, by the first tool";
    }
}

// No helper holds the host's descriptors: not xdg-mime, not a dialog tool,
// not the client, and not the process between the caller and the client
// while the client is starting.
TEST_F(Host, NothingOfTheHostReachesAHelper) {
    handoff::setHandOverWaitMs(20000);
    std::string go = composer.workDir() + "/go";
    client("echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile +
           "'\n"
           "n=0; while [ ! -e '" +
           go + "' ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done\n");
    std::string file = logFile();
    HandOffOutcome outcome = {};
    std::thread host([&] { outcome = handOffFiles({file}); });
    bool started = appears(pidFile);
    // The host lets go of its descriptor: its pipe ends unless a helper
    // still holds it.
    close(kHostFd);
    struct pollfd end = {hostPipe, POLLIN, 0};
    int ready = started ? poll(&end, 1, 3000) : 0;
    char byte;
    bool ended = ready == 1 && read(hostPipe, &byte, 1) == 0;
    writeFile(go, "");
    host.join();
    fs::remove(pidFile); // the client has exited
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended) << "a process of the hand-off holds the host's descriptor";
    EXPECT_EQ(outcome.bind, 0);
    EXPECT_EQ(outcome.handOff, 0);

    ScopedEnv desktop("DISPLAY", ":kit-test");
    handler(false);
    int again[2];
    ASSERT_EQ(pipe(again), 0);
    ASSERT_EQ(dup2(again[1], kHostFd), kHostFd);
    close(again[0]);
    close(again[1]);
    EXPECT_EQ(handOffFiles({file}).bind, -1);
    EXPECT_EQ(recorded(), "zenity\n");
}

// Without close_range (older kernels) every descriptor of the host still
// goes: one above the current limit too, which a host may lower after
// opening it.
TEST(HostDescriptors, ClosedWithoutCloseRange) {
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 4096)
        GTEST_SKIP() << "the hard limit is below 4096";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit raised = {4096, limit.rlim_max}, lowered = {64, limit.rlim_max};
        bool planted = setrlimit(RLIMIT_NOFILE, &raised) == 0 && dup2(2, 4000) == 4000 &&
                       dup2(2, 40) == 40 && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        platform::closeListedDescriptorsFrom(3);
        bool closed = fcntl(4000, F_GETFD) == -1 && fcntl(40, F_GETFD) == -1;
        bool kept = fcntl(2, F_GETFD) != -1;
        _exit(!planted ? 2 : closed && kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not plant; 1: a descriptor stayed open";
}

// A client that hangs at start, or leaves a child behind, holds the caller
// no longer than the hand-over limit.
TEST_F(Host, ClientsThatHangOrLeaveChildren) {
    handoff::setHandOverWaitMs(500);
    // (Through xdg-email, a client that has opened none of the files by
    // then did not get the message.)
    struct Row {
        const char* what;
        std::string body;
        int handOff;
    } rows[] = {
        {"hangs at start", "echo $$ > '" + pidFile + "'; exec sleep 30\n", -1},
        {"leaves a child running", "sleep 30 & echo $! > '" + pidFile + "'\n", 0},
    };
    std::string file = logFile();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        client(row.body);
        auto start = std::chrono::steady_clock::now();
        HandOffOutcome outcome = handOffFiles({file});
        long long took = msSince(start);
        stopProcessIn(pidFile);
        fs::remove(pidFile);
        EXPECT_EQ(outcome.handOff, row.handOff);
        EXPECT_LT(took, 5000) << "the caller was held past the limit";
    }
}

// Eight threads of one host hand off at once, each to a client that stays:
// every one gets its own message, within the limit.
TEST_F(Host, EightThreadsAtOnce) {
    handoff::setHandOverWaitMs(1000);
    // Each client keeps what it was given under its own number (the
    // composer's numbering is not made for clients running at once).
    std::string got = composer.workDir() + "/got";
    fs::create_directories(got);
    client("for a; do last=$a; done\ncat \"$last\" > '" + got + "'/$$.part\necho $$ >> '" +
           pidFile + "'\nmv '" + got + "'/$$.part '" + got + "'/$$\nexec sleep 30\n");
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(composer.workDir() + "/log" + std::to_string(i) + ".log");
        writeFile(files.back(), "log " + std::to_string(i) + "\n");
    }
    std::vector<HandOffOutcome> outcomes = handOffEachAtOnce(files);
    // A client holds the message once it has opened its copy: what it
    // keeps of it is there a moment later.
    auto kept = [&] {
        std::multiset<std::string> found;
        for (const auto& e : fs::directory_iterator(got))
            if (e.path().extension() != ".part")
                found.insert(readFile(e.path().string()));
        return found;
    };
    test_support::waitInFolder(
        got, [&] { return kept().size() >= files.size(); }, 5000);
    std::multiset<std::string> arrived = kept();
    std::multiset<std::string> expected;
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(outcomes[i].bind, 0) << i;
        EXPECT_EQ(outcomes[i].handOff, 0) << i;
        expected.insert(readFile(files[i]));
    }
    EXPECT_EQ(arrived, expected);
    EXPECT_EQ(recorded(), "") << "a helper held the host's descriptor";
}

// Reading a helper's answer: bounded also after its end of output, and not
// extended by children that hold the output.
TEST_F(Host, ReadingAnAnswerIsBounded) {
    struct Row {
        const char* what;
        std::string script;
        int waitMs;
        int status;
        std::string output;
        long long under; // the call returns before this many ms
    } rows[] = {
        {"closes its output and lingers",
         "echo $$ > '" + pidFile + "'; echo kit.desktop; exec >&-; sleep 30", 500, -1,
         "kit.desktop\n", 5000},
        {"exits, a child holding its output",
         "echo kit.desktop; sleep 30 & echo $! > '" + pidFile + "'; exit 0", 3000, 0,
         "kit.desktop\n", 3000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string output;
        auto start = std::chrono::steady_clock::now();
        int status = platform::runAndRead({"/bin/sh", "-c", row.script}, row.waitMs, &output);
        long long took = msSince(start);
        std::string pid = readFile(pidFile);
        bool lingering = row.status < 0 && !pid.empty() && kill(std::stoi(pid), 0) == 0;
        stopProcessIn(pidFile);
        fs::remove(pidFile);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(output, row.output);
        EXPECT_LT(took, row.under);
        EXPECT_FALSE(lingering) << "the helper was left running past its limit";
    }
}

// A host at its descriptor limit: the watcher cannot keep its report pipe,
// so nothing tells how the program went. That is no success.
TEST_F(Host, ALostReportIsNoSuccess) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        struct rlimit limit = {7, 7}; // the four pipe ends fit, nothing above
        setrlimit(RLIMIT_NOFILE, &limit);
        platform::DetachedStart start =
            platform::startDetached({"/bin/true"}, 2000, -1, [] { return false; });
        _exit(start.outcome == platform::DetachedStart::NotStarted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a start that could not report counted as running";
}

} // namespace
