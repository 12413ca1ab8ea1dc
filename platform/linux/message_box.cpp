#include "platform/message_box.h"

#include "platform/cp1252.h"
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {
bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
} // namespace

// With a desktop: the first dialog tool on PATH that shows a modal error
// dialog (one OK button) and is acknowledged, tried in the order zenity,
// kdialog, xmessage. A tool counts as having shown the notice only when it
// exits 0 (its OK button): one that cannot start, cannot reach the display
// (xmessage exits 1), or dies, hands the notice on to the next. Without a
// desktop, or when no tool showed it: the same caption and text on
// standard error, which a terminal user acknowledges by reading. (A dialog
// closed by its window's close button also exits nonzero, so its notice is
// shown again by the next way: a repeat rather than a loss.)
void showErrorBox(const char* text, const char* caption) {
    std::string body = utf8FromCp1252(text);
    std::string title = utf8FromCp1252(caption);
    if (haveDisplay()) {
        const std::vector<std::vector<std::string>> ways = {
            {"zenity", "--error", "--no-markup", "--title=" + title, "--text=" + body},
            {"kdialog", "--title", title, "--error", body},
            {"xmessage", "-center", "-title", title, "-buttons", "OK:0", body},
        };
        for (std::vector<std::string> way : ways) {
            way[0] = findOnPath(way[0].c_str());
            if (!way[0].empty() && runAndWait(way) == 0)
                return;
        }
    }
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), body.c_str());
    std::fflush(stderr);
}

} // namespace platform
