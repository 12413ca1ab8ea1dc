// kit-pcsc-stack: runs a command against a private PC/SC stack with a card
// in the first reader, then stops everything it started.
//   kit-pcsc-stack [--card own|vicc|none] -- command [args...]
// The command finds the stack through PCSCLITE_CSOCK_NAME; the exit status
// is the command's (or 3 when the stack or card does not come up).
#include "pcsc_stack.h"
#include "virtual_card.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

int runCommand(char** argv) {
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    if (child < 0)
        return 127;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, 0);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return 127;
        if (stopRequested)
            kill(child, SIGTERM); // passed on, then waited for
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv) {
    std::string card = "own";
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--card") == 0 && i + 1 < argc)
            card = argv[++i];
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: kit-pcsc-stack [--card own|vicc|none] -- command [args...]\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    kit::PcscStack stack;
    if (!stack.start()) {
        std::fprintf(stderr, "kit-pcsc-stack: %s\n", stack.error().c_str());
        return 3;
    }
    kit::VirtualCard own;
    kit::ViccCard vicc;
    bool inserted =
        card == "none" || (card == "vicc" ? vicc.start(stack.port(0)) : own.insert(stack.port(0)));
    if (!inserted || (card != "none" && !stack.waitForCard(0, true, 15000))) {
        std::fprintf(stderr, "kit-pcsc-stack: the %s card did not come up\n", card.c_str());
        return 3;
    }
    if (card == "own") // answers GET CHALLENGE with eight bytes, the rest with 90 00
        own.setResponder([](const kit::Bytes& c) {
            return c.size() > 1 && c[1] == 0x84
                       ? kit::Bytes{0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x88, 0x90, 0x00}
                       : kit::Bytes{0x90, 0x00};
        });
    std::fprintf(stderr, "kit-pcsc-stack: pcscd on %s, %s card in \"%s\"\n",
                 kit::PcscStack::socketPath().c_str(), card.c_str(),
                 kit::PcscStack::readerName(0).c_str());
    return runCommand(argv + i + 1);
}
