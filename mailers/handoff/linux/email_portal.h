#pragma once
// The desktop's email portal (org.freedesktop.portal.Email on the session
// bus): the way to a sandboxed client (Flatpak, Snap), which cannot read
// the user's cache. The files go as open descriptors, so the portal, not
// the client, decides how the client reaches them.
#include "mail_routes.h"

#include <chrono>
#include <fcntl.h>
#include <vector>

namespace handoff {

enum class PortalAnswer {
    NoPortal,  // no session bus, or no email portal on it
    Composing, // the portal has started the user's client with the message
    Cancelled, // the user chose not to write it
    Failed,    // the portal refused, failed, or gave no answer by the deadline
};

// The flags the copies are opened with for the portal.
constexpr int kPortalOpenFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY;

// Asks the portal to compose the message with these files (opened with
// kPortalOpenFlags) and waits for its answer until the deadline.
PortalAnswer composeThroughPortal(const ComposeRequest& request, const OpenCopies& files,
                                  std::chrono::steady_clock::time_point deadline);

} // namespace handoff
