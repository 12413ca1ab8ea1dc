#include "mailers/handoff/mail.h"

#include "platform/cp1252.h"
#include "mail_handler.h"
#include "mail_routes.h"
#include "outbox.h"
#include "route_needs.h"
#include "platform/process.h"

#include <algorithm>
#include <new>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

// Which client gets which command line (see mail_routes.cpp):
//  - Thunderbird: -compose with percent-encoded fields and file: URLs;
//  - Claws Mail: --compose with a mailto: link (subject, body), --attach
//    for each file;
//  - Evolution: a mailto: link with subject, body and an attach= per file;
//  - any other handler: xdg-email, which builds the desktop's mailto: link.
// Each gets staged copies of the files (outbox.h), is started detached
// (never through a shell) and is given at most kHandOverWaitMs: a client
// that is already running takes the message over from the command, which
// then exits; one started cold is left running once it has opened every
// staged file or the time is up. Either way it reads copies that stay.
namespace handoff {

namespace {

constexpr int kHandOverWaitMs = 5000;
int handOverLimitMs = kHandOverWaitMs;

// What each route needs: xdg-email's shell reads backslashes in names.
RouteNeeds needsOf(const MailHandler& handler) {
    RouteNeeds needs;
    if (handler.kind == MailClientKind::Other)
        needs.names = kShellNames;
    return needs;
}

// Notices the client opening the staged copies: once it has opened each
// one, it holds the whole message.
class OpenWatch {
  public:
    explicit OpenWatch(const std::vector<StagedFile>& files) {
        if (files.empty())
            return;
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        for (const StagedFile& file : files) {
            int wd = fd_ >= 0 ? inotify_add_watch(fd_, file.path.c_str(), IN_OPEN) : -1;
            if (wd < 0) { // cannot tell: wait for the command or the time
                close();
                return;
            }
            pending_.insert(wd);
        }
    }
    ~OpenWatch() { close(); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    int fd() const { return fd_; }

    bool allOpened() {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                pending_.erase(event->wd);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return pending_.empty();
    }

  private:
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::set<int> pending_;
};

} // namespace

struct MailClient {
    MailHandler handler;
};

MailClient* bindMailClient() {
    MailHandler handler;
    if (!findMailHandler(&handler))
        return nullptr;
    return new (std::nothrow) MailClient{handler};
}

bool sendMail(MailClient* client, const MailMessage& message) {
    pruneOutbox(kOutboxKeepDays);
    std::vector<std::string> paths;
    for (int i = 0; message.files && i < message.fileCount; ++i)
        if (message.files[i] && *message.files[i])
            paths.push_back(message.files[i]);
    RouteNeeds needs = needsOf(client->handler);
    Outbox box = stageAttachments(paths, needs.names);
    if (!box.complete)
        return false; // never a message with fewer files than the caller counts
    bool forShell = client->handler.kind == MailClientKind::Other;
    ComposeRequest request;
    request.subject = platform::utf8FromCp1252(message.subject ? message.subject : "");
    request.body = platform::utf8FromCp1252(message.body ? message.body : "");
    request.files = box.files;

    std::string xdgEmail = forShell ? platform::findOnPath("xdg-email") : std::string();
    if (forShell && xdgEmail.empty())
        return false;
    std::vector<std::string> argv = composeCommand(client->handler, xdgEmail, request);
    OpenWatch watch(request.files);
    platform::DetachedStart start = platform::startDetached(argv, handOverLimitMs, watch.fd(),
                                                            [&watch] { return watch.allOpened(); });
    switch (start.outcome) {
    case platform::DetachedStart::NotStarted:
        return false;
    case platform::DetachedStart::Exited:
        return std::count(needs.handedOver.begin(), needs.handedOver.end(), start.status) > 0;
    case platform::DetachedStart::Running:
        return true;
    }
    return false;
}

int handOverWaitMs() {
    return handOverLimitMs;
}

void setHandOverWaitMs(int ms) {
    handOverLimitMs = ms;
}

void releaseMailClient(MailClient* client) {
    delete client;
}

} // namespace handoff
