// kit-pcsc-stack: runs a command against a private PC/SC stack with a card
// in the first reader, then stops everything it started.
//   kit-pcsc-stack [--card own|vicc|none] -- command [args...]
// The command finds the stack through PCSCLITE_CSOCK_NAME; the exit status
// is the command's (or 3 when the stack or card does not come up).
#include "pcsc_stack.h"
#include "virtual_card.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

pid_t startCommand(char** argv) {
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return child;
}

// Waits for the command to end, or (limitMs >= 0) at most that long:
// true with its exit status once it has ended.
bool waitCommand(pid_t child, int limitMs, int& exitStatus) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, limitMs < 0 ? 0 : WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR) {
            exitStatus = 127;
            return true;
        }
        if (stopRequested)
            kill(child, SIGTERM); // passed on, then waited for
        if (limitMs >= 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string card = "own";
    int insertAfter = -1, answerDelay = 0;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--card") == 0 && i + 1 < argc)
            card = argv[++i];
        else if (std::strcmp(argv[i], "--insert-after") == 0 && i + 1 < argc)
            insertAfter = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--answer-delay") == 0 && i + 1 < argc)
            answerDelay = std::atoi(argv[++i]);
    }
    if (i + 1 >= argc || insertAfter < -1 || answerDelay < 0) {
        std::fprintf(stderr, "usage: kit-pcsc-stack [--card own|vicc|none] [--insert-after MS] "
                             "[--answer-delay MS] -- command [args...]\n");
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
    // Puts the card in and waits until pcscd shows it.
    auto insert = [&]() {
        bool inserted = card == "none" ||
                        (card == "vicc" ? vicc.start(stack.port(0)) : own.insert(stack.port(0)));
        if (!inserted || (card != "none" && !stack.waitForCard(0, true, 15000))) {
            std::fprintf(stderr, "kit-pcsc-stack: the %s card did not come up\n", card.c_str());
            return false;
        }
        return true;
    };
    own.setAnswerDelay(answerDelay);
    if (insertAfter < 0 && !insert())
        return 3;
    if (card == "own") // answers GET CHALLENGE with eight bytes, the rest with 90 00
        own.setResponder([](const kit::Bytes& c) {
            return c.size() > 1 && c[1] == 0x84
                       ? kit::Bytes{0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x88, 0x90, 0x00}
                       : kit::Bytes{0x90, 0x00};
        });
    std::fprintf(stderr, "kit-pcsc-stack: pcscd on %s, %s card %s \"%s\"\n",
                 kit::PcscStack::socketPath().c_str(), card.c_str(),
                 insertAfter < 0 ? "in" : "to go into", kit::PcscStack::readerName(0).c_str());
    pid_t child = startCommand(argv + i + 1);
    if (child < 0)
        return 127;
    int exitStatus = 0;
    if (insertAfter >= 0 && !waitCommand(child, insertAfter, exitStatus)) {
        std::fprintf(stderr, "kit-pcsc-stack: inserting the %s card\n", card.c_str());
        insert(); // the command sees whatever comes of it
    } else if (insertAfter >= 0) {
        return exitStatus; // ended before the card went in
    }
    waitCommand(child, -1, exitStatus);
    return exitStatus;
}
