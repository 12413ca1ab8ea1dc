#include "email_portal.h"

#include "session_bus.h"

#include <atomic>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace handoff {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kEmail = "org.freedesktop.portal.Email";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// The request's object path as the portal makes it from our name and a
// token of ours: known before the call, so its answer cannot be missed.
std::string requestPath(const std::string& uniqueName, const std::string& token) {
    std::string sender;
    for (char c : uniqueName)
        if (c != ':')
            sender += c == '.' ? '_' : c;
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

std::string freshToken() {
    static std::atomic<unsigned> counter{0};
    return "kit" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

void addString(BusWriter& options, const char* key, const std::string& value) {
    options.openDictEntry();
    options.string(key);
    options.openVariant("s");
    options.string(value);
    options.close();
    options.close();
}

bool isMissingPortal(const std::string& error) {
    return error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           error == "org.freedesktop.DBus.Error.UnknownMethod" ||
           error == "org.freedesktop.DBus.Error.UnknownInterface" ||
           error == "org.freedesktop.DBus.Error.UnknownObject" ||
           error == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           error == "org.freedesktop.DBus.Error.Spawn.ServiceNotFound" ||
           error == "org.freedesktop.DBus.Error.Spawn.ChildExited";
}

} // namespace

PortalAnswer composeThroughPortal(const ComposeRequest& request, const OpenCopies& files,
                                  std::chrono::steady_clock::time_point deadline) {
    if (!files.complete())
        return PortalAnswer::Failed; // never a message without one of its files
    SessionBus bus(deadline);
    if (!bus.connected())
        return PortalAnswer::NoPortal;

    std::string token = freshToken();
    std::string handle = requestPath(bus.uniqueName(), token);
    if (!bus.addMatch("type='signal',sender='" + std::string(kPortal) + "',interface='" + kRequest +
                      "',member='Response',path='" + handle + "'"))
        return PortalAnswer::Failed;

    BusMessage compose = bus.methodCall(kPortal, kPortalPath, kEmail, "ComposeEmail");
    BusWriter args = compose.writer();
    args.string(""); // no parent window
    args.openArray("{sv}");
    addString(args, "handle_token", token);
    if (!request.subject.empty())
        addString(args, "subject", request.subject);
    if (!request.body.empty())
        addString(args, "body", request.body);
    if (!files.fds().empty()) {
        args.openDictEntry();
        args.string("attachment_fds");
        args.openVariant("ah");
        args.openArray("h");
        for (int fd : files.fds())
            args.descriptor(fd);
        args.close();
        args.close();
        args.close();
    }
    args.close();
    if (!args.ok())
        return PortalAnswer::Failed;

    std::string error;
    BusMessage reply = bus.call(compose, deadline, &error);
    if (!reply)
        return isMissingPortal(error) ? PortalAnswer::NoPortal : PortalAnswer::Failed;
    std::string portal = reply.sender(); // only its answer counts
    std::string answeredPath = reply.reader().string();
    if (answeredPath != handle) {
        // A portal that names requests its own way: listen there too.
        handle = answeredPath;
        bus.addMatch("type='signal',sender='" + std::string(kPortal) + "',interface='" + kRequest +
                     "',member='Response',path='" + handle + "'");
    }
    // Other messages (the bus's own signals) are passed over; none waits
    // past the deadline.
    for (BusMessage message = bus.receive(deadline); message; message = bus.receive(deadline)) {
        if (!message.isSignal(kRequest, "Response") || message.path() != handle ||
            message.sender() != portal)
            continue;
        BusReader result = message.reader();
        if (result.type() != 'u')
            return PortalAnswer::Failed; // not an answer
        switch (result.uint32()) {
        case 0:
            return PortalAnswer::Composing;
        case 1:
            return PortalAnswer::Cancelled;
        default:
            return PortalAnswer::Failed;
        }
    }
    return PortalAnswer::Failed;
}

} // namespace handoff
