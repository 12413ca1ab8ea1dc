#pragma once
// The command line that hands one message to each kind of client. Texts are
// UTF-8; every field travels percent-encoded (or as an argument of its own),
// so no byte of a text or a file name can end a field or start another.
#include "mail_handler.h"
#include "outbox.h"

#include <string>
#include <vector>

namespace handoff {

struct ComposeRequest {
    std::string subject;
    std::string body;
    std::vector<StagedFile> files;
};

// The handler's command with the request's arguments after it. xdgEmail is
// the path of xdg-email, used for MailClientKind::Other only.
std::vector<std::string> composeCommand(const MailHandler& handler, const std::string& xdgEmail,
                                        const ComposeRequest& request);

// Every byte but ASCII letters, digits and "-._~" (and those in keep) as %XX.
std::string percentEncode(const std::string& text, const char* keep = "");
// A file: URL of an absolute path, each byte outside the unreserved set and
// '/' percent-encoded.
std::string fileUrl(const std::string& path);

} // namespace handoff
