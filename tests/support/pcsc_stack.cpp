#include "pcsc_stack.h"

#include "linux/folder_wait.h"

#include <PCSC/winscard.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kit {

namespace {

using Clock = std::chrono::steady_clock;

// Removes what a killed test process left: /tmp/kit-pcsc-<pid>-* of a
// process that no longer runs.
void sweepLeftovers() {
    DIR* tmp = opendir("/tmp");
    if (!tmp)
        return;
    while (dirent* entry = readdir(tmp)) {
        long pid = 0;
        if (std::sscanf(entry->d_name, "kit-pcsc-%ld-", &pid) != 1 || pid <= 0 ||
            kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::string dir = std::string("/tmp/") + entry->d_name;
        for (const char* file : {"/pcscd.comm", "/pcscd.log", "/reader.conf.d/vpcd"})
            unlink((dir + file).c_str());
        rmdir((dir + "/reader.conf.d").c_str());
        rmdir(dir.c_str());
    }
    closedir(tmp);
}

// The process's own temporary directory, removed when the process ends
// (never destroyed itself, so the exit handler can still read it).
const std::string& processDir() {
    static const std::string* dir = [] {
        sweepLeftovers();
        std::string pattern = "/tmp/kit-pcsc-" + std::to_string(getpid()) + "-XXXXXX";
        auto made = new std::string(mkdtemp(&pattern[0]) ? pattern : "");
        if (!made->empty())
            std::atexit([] { rmdir(processDir().c_str()); });
        return made;
    }();
    return *dir;
}

bool portFree(unsigned short port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY); // vpcd listens on every address
    bool free = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return free;
}

// Two free neighbouring ports below the ephemeral range.
unsigned short pickPortPair() {
    static std::mt19937 random(static_cast<unsigned>(getpid()) ^
                               static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(10000, 15999);
    for (int attempt = 0; attempt < 200; ++attempt) {
        unsigned short port = static_cast<unsigned short>(pick(random) * 2);
        if (portFree(port) && portFree(static_cast<unsigned short>(port + 1)))
            return port;
    }
    return 0;
}

std::string pcscdPath() {
    for (const char* candidate : {"/usr/sbin/pcscd", "/usr/local/sbin/pcscd", "/sbin/pcscd"}) {
        if (access(candidate, X_OK) == 0)
            return candidate;
    }
    return {};
}

int listeningSocket(const std::string& path) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    // Above the descriptors the daemon is handed, so the hand-over never
    // duplicates a descriptor onto itself.
    int high = fcntl(s, F_DUPFD_CLOEXEC, 10);
    close(s);
    if (high < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    unlink(path.c_str());
    if (bind(high, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(high, 64) != 0) {
        close(high);
        return -1;
    }
    return high;
}

// Writes the decimal digits of value at out (async-signal-safe).
char* writeNumber(char* out, long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
    return out;
}

bool waitExited(pid_t pid, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void terminate(pid_t pid) {
    kill(pid, SIGTERM);
    if (!waitExited(pid, 5000)) {
        kill(pid, SIGKILL);
        waitExited(pid, 5000);
    }
}

// Starts argv with extra environment entries; stdout and stderr go to
// logFile (or /dev/null), and the child dies with the thread that started
// it. With listenFd >= 0 it is handed over as descriptor 3 by socket
// activation (LISTEN_FDS=1, LISTEN_PID=the child).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& logFile, int listenFd) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    envStore.push_back(std::string(32, '\0')); // LISTEN_PID, filled in by the child
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LISTEN_", 7) != 0)
            env.push_back(*e);
    }
    size_t pidSlot = envStore.size() - 1;
    for (size_t i = 0; i < envStore.size(); ++i) {
        if (i != pidSlot || listenFd >= 0)
            env.push_back(&envStore[i][0]);
    }
    env.push_back(nullptr);
    char* pidEntry = &envStore[pidSlot][0];
    int logFd = open(logFile.empty() ? "/dev/null" : logFile.c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t parent = getpid();

    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(nullFd, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        if (listenFd >= 0) {
            dup2(listenFd, 3);
            std::memcpy(pidEntry, "LISTEN_PID=", 11);
            writeNumber(pidEntry + 11, getpid());
        }
        for (int fd = listenFd >= 0 ? 4 : 3; fd < 1024; ++fd)
            close(fd);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    close(logFd);
    close(nullFd);
    return pid;
}

} // namespace

const std::string& PcscStack::socketPath() {
    static const std::string path = [] {
        std::string p = processDir() + "/pcscd.comm";
        setenv("PCSCLITE_CSOCK_NAME", p.c_str(), 1);
        return p;
    }();
    return path;
}

PcscStack::~PcscStack() {
    stop();
}

std::string PcscStack::readerName(int slot) {
    return slot == 0 ? "Virtual PCD 00 00" : "Virtual PCD 00 01";
}

unsigned short PcscStack::port(int slot) const {
    return static_cast<unsigned short>(port_ + slot);
}

bool PcscStack::start(bool readers) {
    stop();
    error_.clear();
    if (processDir().empty()) {
        error_ = "no temporary directory";
        return false;
    }
    socketPath();
    // A port pair can be taken between the check and the driver's bind (by
    // a test running beside this one): then try another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        unsigned short port = pickPortPair();
        if (port == 0) {
            error_ = "no free port pair";
            return false;
        }
        if (startOnce(port, readers))
            return true;
        std::string reason = error_ + "\n" + log();
        stop();
        error_ = reason;
    }
    return false;
}

bool PcscStack::startOnce(unsigned short port, bool readers) {
    std::string daemon = pcscdPath();
    if (daemon.empty()) {
        error_ = "pcscd is not installed";
        return false;
    }
    configDir_ = processDir() + "/reader.conf.d";
    mkdir(configDir_.c_str(), 0700);
    if (readers) {
        std::ofstream conf(configDir_ + "/vpcd");
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", port);
        conf << "FRIENDLYNAME \"Virtual PCD\"\n"
             << "DEVICENAME   /dev/null:" << hex << "\n"
             << "LIBPATH      /usr/lib/pcsc/drivers/serial/libifdvpcd.so\n"
             << "CHANNELID    " << hex << "\n";
        if (!conf) {
            error_ = "cannot write " + configDir_;
            return false;
        }
    }
    logFile_ = processDir() + "/pcscd.log";
    int listener = listeningSocket(socketPath());
    if (listener < 0) {
        error_ = "cannot listen on " + socketPath() + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> argv{daemon, "--foreground", "--config", configDir_};
    const char* debug = std::getenv("KIT_PCSCD_DEBUG");
    if (debugLog_ || (debug && *debug))
        argv.push_back("--debug");
    pid_ = spawn(argv, {"LISTEN_FDS=1"}, logFile_, listener);
    close(listener); // the daemon holds it now; with it gone, clients fail fast
    if (pid_ < 0) {
        error_ = "cannot start pcscd";
        return false;
    }
    port_ = port;

    // Ready when both reader slots are listed; the client socket accepts at
    // once, so this also covers the daemon's start-up.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "pcscd ended at start";
            return false;
        }
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) ==
            SCARD_S_SUCCESS) {
            char names[512];
            DWORD length = sizeof names;
            LONG rv = SCardListReaders(context, nullptr, names, &length);
            SCardReleaseContext(context);
            if (readers ? rv == SCARD_S_SUCCESS &&
                              length > readerName(0).size() + readerName(1).size() + 2
                        : rv == SCARD_E_NO_READERS_AVAILABLE)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "the virtual readers did not appear on ports " + std::to_string(port) + "/" +
             std::to_string(port + 1);
    return false;
}

void PcscStack::stop() {
    if (pid_ > 0)
        terminate(pid_);
    pid_ = -1;
    port_ = 0;
    if (!configDir_.empty()) {
        unlink((configDir_ + "/vpcd").c_str());
        rmdir(configDir_.c_str());
        configDir_.clear();
    }
    if (!logFile_.empty()) {
        unlink(logFile_.c_str());
        logFile_.clear();
    }
    if (!processDir().empty())
        unlink(socketPath().c_str());
}

std::string PcscStack::log() const {
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t PcscStack::logCount(const std::string& text) const {
    std::string all = log();
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++count;
    return count;
}

bool PcscStack::waitForLog(const std::string& text, size_t count, int timeoutMs) const {
    return test_support::waitInFolder(
        logFile_.substr(0, logFile_.rfind('/')), [&] { return logCount(text) >= count; },
        timeoutMs);
}

bool PcscStack::waitForCard(int slot, bool present, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    std::string name = readerName(slot);
    SCARD_READERSTATE state{};
    state.szReader = name.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    bool reached = false;
    for (;;) { // asks at least once, also with no time to wait
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        DWORD wait = static_cast<DWORD>(left.count() > 0 ? left.count() : 0);
        LONG rv = SCardGetStatusChange(context, wait, &state, 1);
        if (rv != SCARD_S_SUCCESS)
            break;
        DWORD now = state.dwEventState;
        bool powered = (now & SCARD_STATE_PRESENT) && !(now & SCARD_STATE_MUTE) && state.cbAtr > 0;
        if (present ? powered : (now & SCARD_STATE_EMPTY) != 0) {
            reached = true;
            break;
        }
        state.dwCurrentState = now & ~SCARD_STATE_CHANGED;
    }
    SCardReleaseContext(context);
    return reached;
}

ViccCard::~ViccCard() {
    stop();
}

bool ViccCard::start(unsigned short port) {
    stop();
    const char* python = "/usr/bin/python3"; // vicc's own interpreter
    const char* vicc = "/usr/bin/vicc";
    const char* cryptodome = "/usr/lib/python3/dist-packages/Cryptodome";
    if (access(python, X_OK) != 0 || access(vicc, R_OK) != 0 || access(cryptodome, R_OK) != 0)
        return false;
    // vicc imports pycryptodome as Crypto; Debian installs it as Cryptodome.
    char pattern[] = "/tmp/kit-vicc-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    shimDir_ = pattern;
    if (symlink(cryptodome, (shimDir_ + "/Crypto").c_str()) != 0) {
        stop();
        return false;
    }
    // Debian's python3-virtualsmartcard lies outside Python's own path.
    std::string path = shimDir_;
    const char* library = "/usr/lib/python3/site-packages/virtualsmartcard";
    if (access(library, R_OK) == 0)
        path += std::string(":") + library;
    pid_ = spawn({python, vicc, "--hostname", "127.0.0.1", "--port", std::to_string(port)},
                 {"PYTHONPATH=" + path}, "", -1);
    return pid_ > 0;
}

void ViccCard::stop() {
    if (pid_ > 0)
        terminate(pid_);
    pid_ = -1;
    if (!shimDir_.empty()) {
        unlink((shimDir_ + "/Crypto").c_str());
        rmdir(shimDir_.c_str());
        shimDir_.clear();
    }
}

} // namespace kit
