#pragma once
// A session bus of the test's own with the desktop's email portal on it:
// the system's portal service (started by the bus when first asked) over a
// backend of the test's own (mailers_portal_backend), which records each
// message and answers as told; optionally the system's document store
// (mounted in the bus's runtime folder, root/runtime). Stops the bus and
// every process started on it (found by a marker in their environment),
// and unmounts the store, when destroyed.
#include <string>
#include <sys/types.h>
#include <vector>

class PortalBus {
  public:
    // root: a fresh folder of the test's own. emailBackend false: the
    // portal runs, but with no backend for email.
    PortalBus(const std::string& root, bool emailBackend, bool documentStore = false);
    ~PortalBus();
    PortalBus(const PortalBus&) = delete;
    PortalBus& operator=(const PortalBus&) = delete;

    // The bus's address, empty when it could not be started.
    const std::string& address() const { return address_; }
    // What the backend answers: "0" composing, "1" cancelled, "2" failed,
    // "none" (never); opens: the client opens every attachment.
    void answer(const std::string& response, bool opens);
    struct Call {
        std::string subject, body;
        std::vector<std::string> attachments; // paths, as the portal gave them
    };
    std::vector<Call> calls() const;

  private:
    std::string root_;
    std::string address_;
    pid_t daemon_ = -1;
};
