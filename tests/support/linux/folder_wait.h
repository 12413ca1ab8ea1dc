#pragma once
// Waits, bounded, until a condition on the files of one folder holds. The
// condition is asked at once and again each time something in the folder
// changes (a file made, written, closed, renamed into it), never on a timer.
#include <chrono>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace test_support {

inline bool waitInFolder(const std::string& folder, const std::function<bool()>& done,
                         int timeoutMs) {
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd >= 0 &&
        inotify_add_watch(fd, folder.c_str(),
                          IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        close(fd);
        fd = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool held;
    while (!(held = done()) && fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        pollfd changed = {fd, POLLIN, 0};
        if (left <= 0 || poll(&changed, 1, static_cast<int>(left)) < 0)
            break;
        char events[4096];
        while (read(fd, events, sizeof events) > 0) {
        }
    }
    if (fd >= 0)
        close(fd);
    return held;
}

} // namespace test_support
