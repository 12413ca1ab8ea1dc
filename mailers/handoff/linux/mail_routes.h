#pragma once
// The routes: for each client the kit knows, the names it goes by and how
// it takes one message (its command line, the file names it can carry,
// which exit statuses mean it has the message). Texts are UTF-8; every
// field travels percent-encoded (or as an argument of its own), so no byte
// of a text or a file name can end a field or start another.
#include "mail_handler.h"
#include "outbox.h"
#include "route_needs.h"

#include <string>
#include <vector>

namespace handoff {

// Names for a command line that another program parses as text: only
// what no list, link or shell reads as more than a name.
constexpr NamePolicy kPortableNames = {"\\'\"`$,;=&|<>?#%*!(){}[]^~"};
// The portal hands paths on to a client by a command of its own making.
constexpr NamePolicy kPortalNames = kPortableNames;

struct ComposeRequest {
    std::string subject;
    std::string body;
    std::vector<StagedFile> files;
};

struct MailRoute {
    MailClientKind kind;
    // Program names and desktop ids the client goes by: a name matches
    // when it is one of these, or one followed by '-', '_', '.' or a digit
    // (thunderbird-wayland, org.kde.kmail2), or has one as a '.'-part
    // (org.mozilla.Thunderbird), case aside.
    std::vector<const char*> names;
    // The arguments after the client's own command.
    std::vector<std::string> (*arguments)(const ComposeRequest& request);
    // How staged copies are named, which exit statuses of the command mean
    // the client has the message.
    RouteNeeds needs;
    // Nothing but the client's opening every staged copy shows that the
    // message reached it whole (a command that cannot tell).
    bool needsOpened;
};

// The row of a client; Other's is the xdg-email route.
const MailRoute& mailRoute(MailClientKind kind);
// The client a program name or desktop id names (see MailRoute::names).
MailClientKind clientNamed(const std::string& name);

// The whole command line: the handler's launcher and command (xdg-email
// alone for Other) with the route's arguments.
std::vector<std::string> composeCommand(const MailHandler& handler, const ComposeRequest& request);

// Whether a start handed the message over: exited with a status that says
// so, or still running; and, where the route needs it, every staged copy
// opened by then.
bool handedOver(const MailRoute& route, bool exited, int status, bool allOpened);

// Every byte but ASCII letters, digits and "-._~" (and those in keep) as %XX.
std::string percentEncode(const std::string& text, const char* keep = "");
// A file: URL of an absolute path, each byte outside the unreserved set and
// '/' percent-encoded.
std::string fileUrl(const std::string& path);

} // namespace handoff
