#include "platform/message_box.h"

#include "cp1252.h"
#include "process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
} // namespace

// With a desktop: a dialog tool's modal error dialog (one OK button).
// Without one, or when no tool starts: the same caption and text on
// standard error, which a terminal user acknowledges by reading.
void showErrorBox(const char* text, const char* caption) {
    std::string body = utf8FromCp1252(text);
    std::string title = utf8FromCp1252(caption);
    if (haveDisplay()) {
        std::string tool;
        if (!(tool = findOnPath("zenity")).empty()) {
            if (runAndWait(
                    {tool, "--error", "--no-markup", "--title=" + title, "--text=" + body}) >= 0)
                return;
        } else if (!(tool = findOnPath("kdialog")).empty()) {
            if (runAndWait({tool, "--title", title, "--error", body}) >= 0)
                return;
        } else if (!(tool = findOnPath("xmessage")).empty()) {
            if (runAndWait({tool, "-center", "-title", title, "-buttons", "OK:0", body}) >= 0)
                return;
        }
    }
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), body.c_str());
    std::fflush(stderr);
}

} // namespace platform
