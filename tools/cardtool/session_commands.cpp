// The session subcommands: readers, status, send, and session (all of them
// with two commands, for a quick look at a card).
#include "card_session.h"
#include "commands.h"

#include <cstdio>

namespace {
// Prints the listed readers with their numbers; false when there is none.
bool printReaders(CardSession& session) {
    std::vector<std::string> names = session.readers();
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("reader %zu: %s\n", i, names[i].c_str());
    return !names.empty();
}
} // namespace

int listReadersCommand(const Args&) {
    CardSession session;
    if (!session.start())
        return 1;
    return printReaders(session) ? 0 : 1;
}

int statusCommand(const Args& args) {
    Args rest;
    int reader = readerOption(args, rest);
    CardSession session;
    return session.start() && session.connect(reader) && session.printState() ? 0 : 1;
}

int sendCommand(const Args& args) {
    Args rest;
    int reader = readerOption(args, rest);
    std::vector<Bytes> commands;
    for (const std::string& word : rest) {
        Bytes command;
        if (!parseHex(word, command)) {
            std::printf("not a command in hexadecimal: %s\n", word.c_str());
            return 2;
        }
        commands.push_back(command);
    }
    CardSession session;
    if (!session.start() || !session.connect(reader) || !session.printState())
        return 1;
    int status = 0;
    for (const Bytes& command : commands)
        status |= session.send(command) ? 0 : 1;
    return status;
}

int sessionCommand(const Args& args) {
    Args rest;
    int reader = readerOption(args, rest);
    CardSession session;
    if (!session.start())
        return 1;
    printReaders(session);
    if (!session.connect(reader) || !session.printState())
        return 1;
    const Bytes selectMasterFile{0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00};
    const Bytes getChallenge{0x00, 0x84, 0x00, 0x00, 0x08};
    bool sent = session.send(selectMasterFile);
    sent = session.send(getChallenge) && sent;
    return sent ? 0 : 1;
}
