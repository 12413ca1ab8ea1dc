#include "platform/process.h"

#include "descriptors.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

// Each program runs as the child of a watcher process (forked from the
// caller) that alone waits for it, with SIGCHLD at its default, and writes
// how it ended to a report pipe:
//   'N'             not started (fork or exec failed)
//   'X' <status>    exited with that status
//   'S'             ended by a signal (killed at the limit included)
//   'R'             still running when the watcher's limit came (detached)
// The caller never waits for the program itself, so a host that reaps or
// ignores its children cannot take the status away. The watcher holds no
// descriptor but its pipes; the caller reaps it when it is done (a host
// that got there first leaves nothing to reap).
namespace platform {

namespace {

enum class Mode {
    Wait,     // the caller's standard streams; no limit
    Read,     // standard output into a pipe; killed with its group at the limit
    Detached, // a session of its own, quiet streams; left running at the limit
};

// The watcher's descriptors, moved here before it closes all others.
constexpr int kReportFd = 3;
constexpr int kOutputFd = 4;
constexpr int kControlFd = 5;

std::vector<char*> argumentVector(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

long long millisecondsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Everything up to the exec below runs in forked children of a process that
// may have other threads: async-signal-safe calls only.
void writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void quietStream(int fd, int flags) {
    int null = open("/dev/null", flags);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
    }
}

// Moves the descriptors in fds (-1: none) to 3, 4, 5 in turn and closes
// every other one above the standard streams.
void keepOnly(int (&fds)[3]) {
    for (int& fd : fds) // first out of the way of 3..5
        if (fd >= 0)
            fd = fcntl(fd, F_DUPFD, 6);
    for (int i = 0; i < 3; ++i)
        if (fds[i] >= 0)
            dup2(fds[i], 3 + i);
    closeDescriptorsFrom(6);
    for (int i = 0; i < 3; ++i)
        if (fds[i] < 0)
            close(3 + i);
}

// The program: a fresh signal state, its streams, the exec. errorFd (3)
// gets errno when the exec fails.
[[noreturn]] void execProgram(char* const* args, Mode mode, int errorFd) {
    if (mode == Mode::Detached)
        setsid();
    else if (mode == Mode::Read)
        setpgid(0, 0); // its helpers go with it at the limit
    struct sigaction fresh = {};
    fresh.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &fresh, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (mode == Mode::Read) {
        dup2(kOutputFd, 1);
    }
    if (errorFd != 3) {
        dup2(errorFd, 3);
        errorFd = 3;
    }
    fcntl(errorFd, F_SETFD, FD_CLOEXEC);
    closeDescriptorsFrom(4);
    execve(args[0], args, environ);
    int error = errno;
    writeAll(errorFd, &error, sizeof error);
    _exit(127);
}

void report(char what, int status = 0) {
    char bytes[2] = {what, static_cast<char>(status)};
    writeAll(kReportFd, bytes, what == 'X' ? 2 : 1);
}

void reportEnd(int status) {
    if (WIFEXITED(status))
        report('X', WEXITSTATUS(status));
    else
        report('S');
}

// The watcher: starts the program and reports how it ended. waitMs < 0: no
// limit. In Detached mode the caller closing the control pipe ends the watch.
[[noreturn]] void watchProgram(char* const* args, Mode mode, int waitMs, int (&fds)[3]) {
    long long deadline = waitMs < 0 ? 0 : millisecondsNow() + waitMs;
    // The host's SIGCHLD handling must not reach the program's status.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &plain, nullptr);
    keepOnly(fds);
    if (mode != Mode::Wait) {
        quietStream(0, O_RDONLY);
        quietStream(1, O_WRONLY);
        quietStream(2, O_WRONLY);
    }
    int errorPipe[2];
    if (pipe(errorPipe) != 0) {
        report('N');
        _exit(0);
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(errorPipe[0]); // the rest goes in execProgram
        execProgram(args, mode, errorPipe[1]);
    }
    if (pid > 0 && mode == Mode::Read)
        setpgid(pid, pid); // as the program does: whichever comes first
    close(errorPipe[1]);
    if (mode == Mode::Read)
        close(kOutputFd);
    int error = 0;
    ssize_t got = 1;
    if (pid > 0) {
        do
            got = read(errorPipe[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
    }
    if (got != 0) { // fork or exec failed
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        report('N');
        _exit(0);
    }
    int status = 0;
    if (waitMs < 0) {
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) {
                report('S');
                _exit(0);
            }
        reportEnd(status);
        _exit(0);
    }
    // Bounded: the program's exit, looked for in short steps until the
    // limit (or, detached, until the caller has what it waited for).
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reportEnd(status);
            _exit(0);
        }
        long long left = deadline - millisecondsNow();
        if (left <= 0)
            break;
        struct pollfd control = {mode == Mode::Detached ? kControlFd : -1, POLLIN, 0};
        if (poll(&control, 1, left < 10 ? static_cast<int>(left) : 10) > 0)
            _exit(0); // the caller has closed its end: no one is listening
    }
    if (mode == Mode::Detached) {
        report('R');
        _exit(0);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    report('S');
    _exit(0);
}

// A watched program, from the caller's side.
struct Watched {
    pid_t watcher = -1;
    int report = -1;  // the report's read end
    int output = -1;  // Read: the program's standard output
    int control = -1; // Detached: closed to end the watch
    std::string answer;
};

bool startWatched(const std::vector<std::string>& argv, Mode mode, int waitMs, Watched* w) {
    std::vector<char*> args = argumentVector(argv);
    int reportPipe[2], outputPipe[2] = {-1, -1}, controlPipe[2] = {-1, -1};
    if (makePipe(reportPipe) != 0)
        return false;
    bool ok = (mode != Mode::Read || makePipe(outputPipe) == 0) &&
              (mode != Mode::Detached || makePipe(controlPipe) == 0);
    pid_t pid = ok ? fork() : -1;
    if (pid == 0) {
        int keep[3] = {reportPipe[1], outputPipe[1], controlPipe[0]};
        watchProgram(args.data(), mode, waitMs, keep);
    }
    for (int fd : {reportPipe[1], outputPipe[1], controlPipe[0]})
        if (fd >= 0)
            close(fd);
    if (pid < 0) {
        for (int fd : {reportPipe[0], outputPipe[0], controlPipe[1]})
            if (fd >= 0)
                close(fd);
        return false;
    }
    *w = Watched{pid, reportPipe[0], outputPipe[0], controlPipe[1], {}};
    if (w->output >= 0)
        fcntl(w->output, F_SETFL, fcntl(w->output, F_GETFL) | O_NONBLOCK);
    return true;
}

bool answered(const std::string& answer) {
    return answer == "N" || answer == "S" || answer == "R" || answer.size() == 2;
}

// Reads what the report pipe holds; false at its end (or on an error).
bool readReport(Watched* w) {
    char buffer[2];
    ssize_t n;
    do
        n = read(w->report, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    for (ssize_t i = 0; i < n && !answered(w->answer); ++i)
        w->answer += buffer[i];
    return n > 0;
}

// Output that is there now; false at its end.
bool readOutput(Watched* w, std::string* output) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(w->output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 && errno == EAGAIN;
        if (output->size() < (1u << 20))
            output->append(buffer, static_cast<size_t>(n));
    }
}

// Ends the caller's side: the watcher is told to stop (Detached), gets to
// the end of its report, and is reaped unless the host has done so.
void finishWatched(Watched* w) {
    if (w->control >= 0)
        close(w->control);
    if (w->output >= 0)
        close(w->output);
    // The watcher exits right after its last report, or within one step of
    // seeing the control pipe closed: the end of its report is near. A
    // watcher that cannot end its program (one stuck in the kernel) is not
    // waited for past a second; it is left unreaped.
    long long deadline = millisecondsNow() + 1000;
    bool ended = false;
    for (long long left; !ended && (left = deadline - millisecondsNow()) > 0;) {
        struct pollfd end = {w->report, POLLIN, 0};
        if (poll(&end, 1, static_cast<int>(left)) > 0)
            ended = !readReport(w);
    }
    close(w->report);
    if (!ended)
        return;
    // Its pipe closed as it exited; it is reaped as soon as it is a zombie,
    // unless the host has reaped it (ECHILD). Never blocking on the number:
    // once the host has reaped it, the number may be another child's.
    for (int step = 0; step < 1000; ++step) {
        pid_t reaped = waitpid(w->watcher, nullptr, WNOHANG);
        if (reaped != 0 && !(reaped < 0 && errno == EINTR))
            return;
        struct timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

int statusOf(const std::string& answer) {
    return answer.size() == 2 && answer[0] == 'X' ? static_cast<unsigned char>(answer[1]) : -1;
}

} // namespace

bool isExecutableFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> splitColonList(const std::string& list) {
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(':', start);
        entries.push_back(list.substr(start, end - start));
        if (end == std::string::npos)
            return entries;
        start = end + 1;
    }
}

std::string findOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    for (const std::string& dir : splitColonList(path)) {
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string resolveProgram(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program) ? program : std::string();
    return program.empty() ? std::string() : findOnPath(program.c_str());
}

int runAndWait(const std::vector<std::string>& argv) {
    Watched w;
    if (!startWatched(argv, Mode::Wait, -1, &w))
        return -1;
    while (!answered(w.answer) && readReport(&w)) {
    }
    finishWatched(&w);
    return statusOf(w.answer);
}

int runAndRead(const std::vector<std::string>& argv, int waitMs, std::string* output) {
    output->clear();
    Watched w;
    if (!startWatched(argv, Mode::Read, waitMs, &w))
        return -1;
    // The watcher ends the program at waitMs and says so; a second more
    // covers a slow machine before the caller stops listening.
    long long deadline = millisecondsNow() + waitMs + 1000;
    bool outputOpen = true;
    while (!answered(w.answer)) {
        long long left = deadline - millisecondsNow();
        if (left <= 0)
            break;
        struct pollfd fds[2] = {{w.report, POLLIN, 0}, {outputOpen ? w.output : -1, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left)) <= 0)
            continue;
        if (fds[1].revents)
            outputOpen = readOutput(&w, output);
        if (fds[0].revents && !readReport(&w))
            break;
    }
    // What the program wrote before it ended is in the pipe by now; what
    // its children write later is not its answer.
    if (outputOpen)
        readOutput(&w, output);
    finishWatched(&w);
    return statusOf(w.answer);
}

DetachedStart startDetached(const std::vector<std::string>& argv, int waitMs, int readyFd,
                            const std::function<bool()>& settled) {
    Watched w;
    if (!startWatched(argv, Mode::Detached, waitMs, &w))
        return {DetachedStart::NotStarted, -1};
    long long deadline = millisecondsNow() + waitMs + 1000;
    bool reportEnded = false;
    while (!answered(w.answer)) {
        long long left = deadline - millisecondsNow();
        if (left <= 0)
            break;
        struct pollfd fds[2] = {{w.report, POLLIN, 0}, {readyFd, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left)) <= 0)
            continue;
        if (fds[0].revents && !readReport(&w)) {
            reportEnded = true;
            break;
        }
        if (readyFd >= 0 && fds[1].revents && !answered(w.answer) && settled())
            break;
    }
    finishWatched(&w);
    // A watcher that ended without a word (it could not keep its report
    // pipe, or was killed) leaves the program's fate unknown: not started.
    if (w.answer == "N" || (reportEnded && !answered(w.answer)))
        return {DetachedStart::NotStarted, -1};
    if (w.answer.size() == 2 || w.answer == "S")
        return {DetachedStart::Exited, statusOf(w.answer)};
    return {DetachedStart::Running, -1};
}

} // namespace platform
