#pragma once
// (POSIX systems only.) Starting helper programs with an argument vector (never through a shell):
// waited for, read from, or started detached for good.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The entries of a colon-separated list such as PATH, empty ones included.
std::vector<std::string> splitColonList(const std::string& list);
// The full path of an executable regular file found on PATH (a directory
// of that name does not count), or empty.
std::string findOnPath(const char* program);
// A program name with a '/' is taken as a path; others are looked up on PATH.
std::string resolveProgram(const std::string& program);
// True for an executable regular file.
bool isExecutableFile(const std::string& path);

// Every child below starts with no descriptor of the caller's beyond the
// standard streams, the signal handling of a fresh process, and is watched
// by a helper process of its own that reports how it ended through a pipe:
// whatever the caller (a host of the library, say) does with SIGCHLD --
// ignores it, sets SA_NOCLDWAIT, or reaps every child in a handler --
// the exit status still arrives, and no zombie of the kit's is left.

// Runs argv[0] (a path) with the caller's standard streams and waits; the
// exit status, or -1 when it could not be started or did not exit normally.
int runAndWait(const std::vector<std::string>& argv);

// Runs argv[0] with standard input and error on /dev/null and gives back
// what it wrote to standard output before it exited. At most waitMs in all:
// a program still running then is killed with its process group. Children
// it leaves holding its output do not extend the wait. The exit status, or
// -1 (not started, killed, signalled).
int runAndRead(const std::vector<std::string>& argv, int waitMs, std::string* output);

// How a detached start went: the program could not be started; it exited
// within the wait; or it is still running on its own.
struct DetachedStart {
    enum Outcome { NotStarted, Exited, Running } outcome;
    int status; // for Exited: the exit status, or -1 when a signal ended it;
                // else -1
};

// Starts argv[0] in a session of its own, standard streams on /dev/null and
// no other descriptor inherited, as a grandchild that init adopts: it
// outlives the caller and never becomes the caller's zombie. Waits until it
// exits, until settled() answers true (asked each time readyFd, when not
// -1, becomes readable) or for waitMs, whichever comes first.
DetachedStart startDetached(const std::vector<std::string>& argv, int waitMs, int readyFd,
                            const std::function<bool()>& settled);

} // namespace platform
