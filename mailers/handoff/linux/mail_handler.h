#pragma once
// The user's mail client: the desktop's handler of mailto: links, as
// `xdg-mime query default x-scheme-handler/mailto` names it, and the
// command line its desktop entry gives.
#include <string>
#include <vector>

namespace handoff {

enum class MailClientKind {
    Thunderbird, // -compose with a list of fields and file: URLs
    ClawsMail,   // --compose mailto: link, --attach per file
    Evolution,   // a mailto: link with an attach= per file
    Other,       // whatever the desktop runs: through xdg-email
};

struct MailHandler {
    MailClientKind kind = MailClientKind::Other;
    std::string desktopId;
    // The entry's command without its field codes (%u and the like), the
    // program resolved to a path: the options the entry gives (a profile,
    // say) come along.
    std::vector<std::string> command;
};

// The handler when there is one whose program can be started (for Other:
// and xdg-email is there to hand it the message); false otherwise.
bool findMailHandler(MailHandler* handler);

// The command of a desktop entry's Exec value, unquoted and unescaped as the
// desktop entry format says, field codes dropped. Empty when malformed.
std::vector<std::string> parseExec(const std::string& value);

// Which client a program is, by its file name.
MailClientKind clientKind(const std::string& program);

} // namespace handoff
