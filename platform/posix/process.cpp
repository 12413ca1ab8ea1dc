#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::vector<char*> argumentVector(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

int waitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long long millisecondsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Everything below runs in forked children of a process that may have other
// threads: async-signal-safe calls only.
void closeDescriptorsFrom(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, ~0U, 0) == 0)
        return;
#endif
    for (int fd = first; fd < 65536; ++fd)
        close(fd);
}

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

// The grandchild: a session of its own, quiet standard streams, the program.
[[noreturn]] void execProgram(char* const* args, int errorPipe) {
    setsid();
    // The client starts with the signal handling of a fresh process, not
    // what the caller (a host of the library, say) had ignored or blocked.
    struct sigaction fresh = {};
    fresh.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &fresh, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    if (errorPipe != 3) {
        dup2(errorPipe, 3);
        errorPipe = 3;
    }
    fcntl(errorPipe, F_SETFD, FD_CLOEXEC);
    closeDescriptorsFrom(4);
    execve(args[0], args, environ);
    int error = errno;
    writeAll(errorPipe, &error, sizeof error);
    _exit(127);
}

// The middle child: starts the grandchild and reports to the caller through
// reportPipe: 'N' (not started), 'X' and the exit status, or 'R' once waitMs
// has passed with the grandchild still running. Then it exits, leaving the
// grandchild to init.
[[noreturn]] void superviseProgram(char* const* args, int waitMs, int reportPipe) {
    // A caller that ignores SIGCHLD would have the grandchild reaped unseen.
    signal(SIGCHLD, SIG_DFL);
    int errorPipe[2];
    if (pipe(errorPipe) != 0) {
        writeAll(reportPipe, "N", 1);
        _exit(0);
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(reportPipe);
        close(errorPipe[0]);
        execProgram(args, errorPipe[1]);
    }
    close(errorPipe[1]);
    int error = 0;
    ssize_t got = pid > 0 ? read(errorPipe[0], &error, sizeof error) : 1;
    if (got != 0) { // fork or exec failed
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        writeAll(reportPipe, "N", 1);
        _exit(0);
    }
    // Poll the grandchild's exit in short steps, for at most waitMs.
    for (int waited = 0; waited <= waitMs; waited += 20) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            char report[2] = {'X',
                              static_cast<char>(WIFEXITED(status) ? WEXITSTATUS(status) : 255)};
            writeAll(reportPipe, report, 2);
            _exit(0);
        }
        struct timespec step = {0, 20 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    writeAll(reportPipe, "R", 1);
    _exit(0);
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
    std::vector<char*> args = argumentVector(argv);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return waitForExit(pid);
}

int runAndRead(const std::vector<std::string>& argv, int waitMs, std::string* output) {
    output->clear();
    std::vector<char*> args = argumentVector(argv);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (started != 0) {
        close(out[0]);
        return -1;
    }
    long long deadline = millisecondsNow() + waitMs;
    bool timedOut = false;
    for (;;) {
        long long left = deadline - millisecondsNow();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        struct pollfd p = {out[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output->size() < (1u << 20))
            output->append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // Past the time: a program that has exited (a child of its own may still
    // hold the pipe) keeps its answer; one still running is killed.
    int status = 0;
    if (timedOut && waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (timedOut)
        kill(pid, SIGKILL);
    status = waitForExit(pid);
    return timedOut ? -1 : status;
}

DetachedStart startDetached(const std::vector<std::string>& argv, int waitMs, int readyFd,
                            const std::function<bool()>& settled) {
    std::vector<char*> args = argumentVector(argv);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {DetachedStart::NotStarted, -1};
    pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return {DetachedStart::NotStarted, -1};
    }
    if (middle == 0) {
        close(report[0]);
        superviseProgram(args.data(), waitMs, report[1]);
    }
    close(report[1]);

    DetachedStart result = {DetachedStart::Running, -1};
    // The middle child answers within waitMs; a second more covers a slow
    // machine before it is given up on.
    long long deadline = millisecondsNow() + waitMs + 1000;
    std::string answer;
    for (;;) {
        long long left = deadline - millisecondsNow();
        if (left <= 0)
            break;
        struct pollfd fds[2] = {{report[0], POLLIN, 0}, {readyFd, POLLIN, 0}};
        int ready = poll(fds, readyFd >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (fds[0].revents) {
            char buffer[2];
            ssize_t n = read(report[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0)
                answer.append(buffer, static_cast<size_t>(n));
            if (n <= 0 || answer == "N" || answer == "R" || answer.size() == 2)
                break;
        }
        if (readyFd >= 0 && fds[1].revents && settled())
            break;
    }
    close(report[0]);
    if (answer == "N")
        result = {DetachedStart::NotStarted, -1};
    else if (answer.size() == 2 && answer[0] == 'X')
        result = {DetachedStart::Exited, static_cast<unsigned char>(answer[1])};
    // The middle child may still be watching: it is ended and reaped here;
    // the program itself, in its own session, goes on.
    kill(middle, SIGKILL);
    waitForExit(middle);
    return result;
}

} // namespace platform
