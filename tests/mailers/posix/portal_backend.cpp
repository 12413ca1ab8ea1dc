// A desktop's email portal backend for tests, started by the test's own
// bus when the portal first asks for it: it records each message it is
// asked to compose and answers as the test has told it.
//
// Usage: mailers_portal_backend DIR
// DIR/answer: the response to give (0 composing, 1 cancelled, 2 failed, or
// "none": never answer), then "open" when the client should open every
// attachment (as a client that takes them does) or "leave".
// DIR/callN: subject, body and each attachment path, each ended by '\0'.
// Ends when its bus goes away, or after a minute without a message.
#include "session_bus.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using handoff::BusClock;
using handoff::BusMessage;
using handoff::BusReader;

namespace {

struct Compose {
    std::string subject, body;
    std::vector<std::string> attachments;
};

// The options a{sv} of the backend's ComposeEmail (handle, app id, parent
// window, options).
Compose readCompose(const BusMessage& call) {
    Compose compose;
    BusReader args = call.reader();
    for (int i = 0; i < 3; ++i)
        args.next();
    for (BusReader entry = args.recurse(); entry.type() == 'e'; entry.next()) {
        BusReader pair = entry.recurse();
        std::string key = pair.string();
        pair.next();
        BusReader value = pair.recurse();
        if (key == "subject")
            compose.subject = value.string();
        else if (key == "body")
            compose.body = value.string();
        else if (key == "attachments")
            for (BusReader item = value.recurse(); item.type() == 's'; item.next())
                compose.attachments.push_back(item.string());
    }
    return compose;
}

void record(const std::string& dir, const Compose& compose) {
    std::string name;
    struct stat st;
    for (int n = 0; n < 1000; ++n)
        if (stat((name = dir + "/call" + std::to_string(n)).c_str(), &st) != 0)
            break;
    std::ofstream out(name, std::ios::binary);
    out << compose.subject << '\0' << compose.body << '\0';
    for (const std::string& path : compose.attachments)
        out << path << '\0';
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::string dir = argv[1];
    auto soon = [] { return BusClock::now() + std::chrono::seconds(60); };
    handoff::SessionBus bus(soon());
    if (!bus.connected() || !bus.requestName("org.freedesktop.impl.portal.desktop.kittest", soon()))
        return 1;
    for (BusMessage call = bus.receive(soon()); call; call = bus.receive(soon())) {
        if (!call.isMethodCall("org.freedesktop.impl.portal.Email", "ComposeEmail")) {
            if (call.isMethodCall()) {
                BusMessage refusal =
                    bus.errorReply(call, "org.freedesktop.DBus.Error.UnknownMethod");
                bus.send(refusal);
            }
            continue;
        }
        Compose compose = readCompose(call);
        record(dir, compose);
        std::ifstream script(dir + "/answer");
        std::string response, opens;
        script >> response >> opens;
        if (opens == "open")
            for (const std::string& path : compose.attachments)
                std::ifstream(path).get();
        if (response == "none")
            continue;
        BusMessage reply = bus.methodReturn(call);
        handoff::BusWriter out = reply.writer();
        out.uint32(static_cast<unsigned>(std::stoul(response)));
        out.openArray("{sv}");
        out.close();
        bus.send(reply);
    }
    return 0;
}
