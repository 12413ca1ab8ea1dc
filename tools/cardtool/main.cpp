// cardtool: drives a Kvarsel session and prints what it sees.
//   cardtool [session] [--reader N]        readers, card state, two commands
//   cardtool readers
//   cardtool status [--reader N]           ATR, state and protocol
//   cardtool send [--reader N] APDU...     commands in hexadecimal
//   cardtool wait [--timeout MS]           waitForCard on this thread
//   cardtool notify insert|remove [--timeout MS]
//                                          a card wait's window notice
//   cardtool time [--reader N] [--count N] APDU
//                                          one command N times: status words
//                                          and transmit times (the command
//                                          may be written in several words)
//   cardtool error [--no-box] CODE         a status's text and error box
//   cardtool error --caption               the error box's caption
//   cardtool --version                     the kit's version
// Without --reader the first reader that holds a card is used.
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

const Command commands[] = {
    {"session", "[--reader N]", sessionCommand},
    {"readers", "", listReadersCommand},
    {"status", "[--reader N]", statusCommand},
    {"send", "[--reader N] APDU...", sendCommand},
    {"wait", "[--timeout MS]", waitCommand},
    {"notify", "insert|remove [--timeout MS]", notifyCommand},
    {"time", "[--reader N] [--count N] APDU", timeCommand},
    {"error", "[--no-box] CODE | --caption", errorCommand},
};

int usage() {
    std::printf("usage:\n");
    for (const Command& c : commands)
        std::printf("  cardtool %s %s\n", c.name, c.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Results go to a pipe as soon as they are printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cardtool %s\n", KIT_VERSION);
        return 0;
    }
    const char* name = argc > 1 ? argv[1] : "session";
    int first = argc > 1 ? 2 : 1;
    if (argc > 1 && argv[1][0] == '-') { // options of the default subcommand
        name = "session";
        first = 1;
    }
    for (const Command& c : commands) {
        if (std::strcmp(name, c.name) == 0)
            return c.run(Args(argv + first, argv + argc));
    }
    return usage();
}
