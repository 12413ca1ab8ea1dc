#pragma once
// A private PC/SC stack for tests: a pcscd of its own, reachable only
// through a socket of this process, with the virtual reader driver (vpcd)
// listening on a free pair of loopback ports (two reader slots, one port
// each). Cards are our VirtualCard or the packaged vicc.
//
// pcscd is started through socket activation: the fixture binds the client
// socket itself and hands it over, so several private daemons (and a
// system one) run side by side. The client library finds it through
// PCSCLITE_CSOCK_NAME, which it reads once per process: socketPath() fixes
// one path for the whole process and sets the variable, and every stack the
// process starts serves on that path in turn.
#include <string>
#include <sys/types.h>

namespace kit {

class PcscStack {
  public:
    PcscStack() = default;
    ~PcscStack(); // stops the daemon, whatever happened in the test
    PcscStack(const PcscStack&) = delete;
    PcscStack& operator=(const PcscStack&) = delete;

    // Starts pcscd and waits until both reader slots are listed (or, with
    // readers false, until it answers with no reader configured). False, with
    // the reason in error(), when that does not happen within a few seconds.
    bool start(bool readers = true);
    // Stops pcscd (terminate, wait, kill if need be) and removes its files.
    void stop();
    bool running() const { return pid_ > 0; }

    // The vpcd port of a reader slot (0 or 1), and the slot's reader name.
    unsigned short port(int slot = 0) const;
    static std::string readerName(int slot);

    // Waits until pcscd reports the slot's reader with a powered card
    // (present) or with none.
    bool waitForCard(int slot, bool present, int timeoutMs = 5000);

    const std::string& error() const { return error_; }
    // What pcscd printed so far.
    std::string log() const;
    // The next start() runs pcscd with its debug log (as KIT_PCSCD_DEBUG=1
    // in the environment does), which shows each client command, e.g.
    // CMD_WAIT_READER_STATE_CHANGE for a status wait.
    void logClientCommands() { debugLog_ = true; }
    // How often the log holds text; and a wait (bounded) until it holds it
    // count times.
    size_t logCount(const std::string& text) const;
    bool waitForLog(const std::string& text, size_t count, int timeoutMs = 10000) const;

    // The client socket path of this process (set into PCSCLITE_CSOCK_NAME
    // on first use). No daemon serves it before start().
    static const std::string& socketPath();

  private:
    bool startOnce(unsigned short port, bool readers);

    pid_t pid_ = -1;
    bool debugLog_ = false;
    unsigned short port_ = 0;
    std::string configDir_;
    std::string logFile_;
    std::string error_;
};

// The packaged Python card emulator (vicc), run as a child process and
// connected to a reader slot's port; stopped by the destructor.
class ViccCard {
  public:
    ViccCard() = default;
    ~ViccCard();
    ViccCard(const ViccCard&) = delete;
    ViccCard& operator=(const ViccCard&) = delete;

    // False when vicc or its Python is not installed or cannot start.
    bool start(unsigned short port);
    void stop();

  private:
    pid_t pid_ = -1;
    std::string shimDir_;
};

} // namespace kit
