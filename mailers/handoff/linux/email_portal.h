#pragma once
// The desktop's email portal (org.freedesktop.portal.Email on the session
// bus): the way to a sandboxed client (Flatpak, Snap), which cannot read
// the user's cache. The files go as open descriptors, so the portal, not
// the client, decides how the client reaches them.
#include "mail_routes.h"

#include <chrono>
#include <vector>

namespace handoff {

enum class PortalAnswer {
    NoPortal,  // no session bus, or no email portal on it
    Composing, // the portal has started the user's client with the message
    Cancelled, // the user chose not to write it
    Failed,    // the portal refused, failed, or gave no answer by the deadline
};

// The staged copies, opened for the portal: before anything watches for
// the client opening them.
class PortalAttachments {
  public:
    explicit PortalAttachments(const std::vector<StagedFile>& files);
    ~PortalAttachments();
    PortalAttachments(const PortalAttachments&) = delete;
    PortalAttachments& operator=(const PortalAttachments&) = delete;
    bool complete() const { return complete_; } // every copy opened
    const std::vector<int>& fds() const { return fds_; }

  private:
    std::vector<int> fds_;
    bool complete_ = true;
};

// Asks the portal to compose the message with these files and waits for
// its answer until the deadline.
PortalAnswer composeThroughPortal(const ComposeRequest& request, const PortalAttachments& files,
                                  std::chrono::steady_clock::time_point deadline);

} // namespace handoff
