/*
 * Builds a private session bus for a test and tears it down again. The constructor writes a bus
 * configuration and service files under root, spawns dbus-daemon with an environment carrying a
 * marker, and reads the address the daemon prints; a return at any earlier step leaves the address
 * empty. answer writes the file the backend reads on each call, and calls reads back the files the
 * backend records, in number order. The destructor stops the daemon, signals every process whose
 * environment carries this root's marker, then lazily unmounts a document store left mounted at
 * root/runtime/doc.
 */
#include "portal_bus.h"

#include "recording_composer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Followed by root, this entry is set in the daemon's environment, so the processes it starts can
// be traced back to this bus.
constexpr const char* kMarker = "KIT_PORTAL_BUS=";

// The processes whose environment holds the marker.
std::vector<pid_t> markedProcesses(const std::string& marker) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = readdir(proc)) {
        // Entries of /proc that are not numbers, such as "self", give 0 and are skipped, as is
        // this process.
        pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0 || pid == getpid())
            continue;
        std::string environment = readFile(std::string("/proc/") + entry->d_name + "/environ");
        size_t start = 0;
        for (size_t end; (end = environment.find('\0', start)) != std::string::npos;
             start = end + 1)
            if (environment.compare(start, end - start, marker) == 0) {
                found.push_back(pid);
                break;
            }
    }
    closedir(proc);
    return found;
}

// A service of the system's on the test's bus: its name and program as the
// system lists it. False when the system has no such service.
bool addSystemService(const std::string& folder, const std::string& name) {
    std::string entry = readFile("/usr/share/dbus-1/services/" + name + ".service");
    size_t exec = entry.find("\nExec=");
    if (exec == std::string::npos)
        return false;
    // The search for "\nExec=" only finds the key at a line's start; adding 6 skips that prefix,
    // and the program runs to the end of the line. The copy carries only Name and Exec.
    exec += 6;
    writeFile(folder + "/" + name + ".service",
              "[D-BUS Service]\nName=" + name +
                  "\nExec=" + entry.substr(exec, entry.find('\n', exec) - exec) + "\n");
    return true;
}

} // namespace

PortalBus::PortalBus(const std::string& root, bool emailBackend, bool documentStore) : root_(root) {
    for (const char* dir : {"/services", "/portals", "/backend", "/runtime"})
        fs::create_directories(root_ + dir);
    // The XDG base directory rules ask for a runtime folder that only its owner can use.
    fs::permissions(root_ + "/runtime", fs::perms::owner_all);
    writeFile(root_ + "/bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type>\n"
              "<listen>unix:path=" +
                  root_ +
                  "/bus</listen>\n"
                  "<servicedir>" +
                  root_ +
                  "/services</servicedir>\n"
                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                  "</policy></busconfig>\n");
    // The system's portal service, and of the system's nothing else but
    // the document store when asked for (it mounts a file system).
    if (!addSystemService(root_ + "/services", "org.freedesktop.portal.Desktop"))
        return; // not installed: no bus
    if (documentStore &&
        !(addSystemService(root_ + "/services", "org.freedesktop.portal.Documents") &&
          addSystemService(root_ + "/services", "org.freedesktop.impl.portal.PermissionStore")))
        return;
    writeFile(root_ + "/services/kittest.service",
              "[D-BUS Service]\nName=org.freedesktop.impl.portal.desktop.kittest\nExec=" +
                  std::string(KIT_PORTAL_BACKEND) + " " + root_ + "/backend\n");
    if (emailBackend)
        writeFile(root_ + "/portals/kittest.portal",
                  "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.kittest\n"
                  "Interfaces=org.freedesktop.impl.portal.Email;\nUseIn=kittest\n");
    // By default the backend reports composing (0) and opens each attachment.
    answer("0", true);

    // The bus and all it starts: this desktop, no display, the marker.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Entries with these prefixes are dropped, including a marker inherited from another bus,
        // so the values pushed below are the only ones.
        for (const char* dropped : {"XDG_CURRENT_DESKTOP=", "XDG_DESKTOP_PORTAL_DIR=",
                                    "XDG_DATA_DIRS=", "XDG_RUNTIME_DIR=", "DISPLAY=",
                                    "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", kMarker})
            if (entry.rfind(dropped, 0) == 0)
                entry.clear();
        if (!entry.empty())
            environment.push_back(entry);
    }
    environment.push_back("XDG_CURRENT_DESKTOP=kittest");
    environment.push_back("XDG_DATA_DIRS=/usr/local/share:/usr/share");
    environment.push_back("XDG_RUNTIME_DIR=" + root_ + "/runtime");
    environment.push_back("XDG_DESKTOP_PORTAL_DIR=" + root_ + "/portals");
    environment.push_back(kMarker + root_);
    // envp points into the strings of environment, which outlive the posix_spawn call.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    std::string config = "--config-file=" + root_ + "/bus.conf";
    std::vector<std::string> args = {"dbus-daemon", config, "--nofork", "--print-address=3"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon sees the pipe's write end as descriptor 3, where --print-address=3 writes its
    // address followed by a newline.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    // What the bus and its services say goes to a log, not the test's output.
    posix_spawn_file_actions_addopen(&actions, 2, (root_ + "/bus.log").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (posix_spawn(&daemon_, KIT_DBUS_DAEMON, &actions, nullptr, argv.data(), envp.data()) != 0)
        daemon_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read returns 0 once the daemon exits, which ends the
    // wait early.
    close(pipeFds[1]);
    // Its address, once it listens: one line.
    std::string line;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    // Reads in 1-second polls, for up to 20 seconds, until a newline arrives; after a failed spawn
    // the loop is skipped.
    while (daemon_ > 0 && line.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd ready = {pipeFds[0], POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        char buffer[256];
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    if (line.find('\n') != std::string::npos)
        address_ = line.substr(0, line.find('\n'));
}

PortalBus::~PortalBus() {
    if (daemon_ > 0) {
        // The daemon is reaped before its descendants are searched for.
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
    }
    // Whatever the bus started (the portal, its backend, the store and its
    // helpers): asked to end, so the store unmounts itself, then made to.
    std::string marker = kMarker + root_;
    // Each round repeats its signal every 20 ms, for up to 10 seconds, while any marked process
    // remains, so SIGKILL only reaches what outlived SIGTERM.
    for (int sig : {SIGTERM, SIGKILL}) {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        for (std::vector<pid_t> left = markedProcesses(marker);
             !left.empty() && Clock::now() < deadline; left = markedProcesses(marker)) {
            for (pid_t pid : left)
                kill(pid, sig);
            pollfd none = {-1, 0, 0};
            // With no descriptors, poll only sleeps for 20 ms.
            poll(&none, 0, 20); // let them end (they are not ours to reap)
        }
    }
    std::string store = root_ + "/runtime/doc";
    // The spaces on both sides match the mount-point field of /proc/self/mounts exactly, not a
    // longer path; -z detaches the store even while it is busy.
    if (readFile("/proc/self/mounts").find(" " + store + " ") != std::string::npos) {
        pid_t helper = -1;
        std::vector<std::string> args = {"fusermount3", "-u", "-z", store};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&helper, KIT_FUSERMOUNT, nullptr, nullptr, argv.data(), environ) == 0)
            waitpid(helper, nullptr, 0);
    }
}

void PortalBus::answer(const std::string& response, bool opens) {
    writeFile(root_ + "/backend/answer", response + "\n" + (opens ? "open" : "leave") + "\n");
}

std::vector<PortalBus::Call> PortalBus::calls() const {
    std::vector<Call> calls;
    // Reads call0, call1 and so on up to the first missing number, the same order in which the
    // backend picks the first free name.
    for (int n = 0; fs::exists(root_ + "/backend/call" + std::to_string(n)); ++n) {
        std::string bytes = readFile(root_ + "/backend/call" + std::to_string(n));
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            fields.push_back(bytes.substr(start, end - start));
        // A file without a second '\0', such as one still being written, is skipped. For
        // "S\0B\0/a\0" the fields are S, B and /a, so /a becomes the only attachment.
        if (fields.size() < 2)
            continue;
        calls.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return calls;
}
