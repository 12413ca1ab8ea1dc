#pragma once
// The user's mail client: the desktop's handler of mailto: links, as
// `xdg-mime query default x-scheme-handler/mailto` names it, the command
// line its desktop entry gives, and which client that command really runs.
#include <string>
#include <vector>

namespace handoff {

// The clients with a route of their own (mail_routes.h), and Other: any
// client the kit does not know, reached through xdg-email.
enum class MailClientKind {
    Thunderbird,
    ClawsMail,
    Evolution,
    Sylpheed,
    Balsa,
    Geary,
    KMail,
    Mutt, // mutt or neomutt, in a terminal
    Other,
};

// What a desktop entry runs, told by what it is rather than what it is
// called: sandboxed is a Flatpak or Snap, which cannot read the user's
// cache (where the staged copies are).
struct ClientIdentity {
    MailClientKind kind = MailClientKind::Other;
    bool sandboxed = false;
    std::string appId; // a Flatpak's application id
};

struct MailHandler {
    MailClientKind kind = MailClientKind::Other;
    bool sandboxed = false;
    std::string appId; // a Flatpak's application id
    // The entry's command without its field codes (%u and the like), the
    // program resolved to a path: the options the entry gives (a profile,
    // say) come along.
    std::vector<std::string> command;
    // What runs the command: a terminal emulator's command line for an
    // entry with Terminal=true; xdg-email's path (alone) for Other.
    std::vector<std::string> launcher;
};

// The handler when there is one whose program can be started and a route
// that can take it (for Other: xdg-email is there; for an entry that needs
// a terminal: a terminal emulator is); false otherwise.
bool findMailHandler(MailHandler* handler);

// The command of a desktop entry's Exec value, unquoted and unescaped as the
// desktop entry format says, field codes dropped. Empty when malformed.
std::vector<std::string> parseExec(const std::string& value);

// Which client a desktop entry (its id, its command) runs: the program
// found through `env` and its assignments, `flatpak run <app id>`, Snap's
// launchers, symbolic links and wrapper scripts that exec another program;
// the desktop id where the program tells nothing.
ClientIdentity identifyClient(const std::string& desktopId,
                              const std::vector<std::string>& command);

} // namespace handoff
