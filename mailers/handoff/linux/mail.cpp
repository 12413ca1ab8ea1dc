#include "mailers/handoff/mail.h"

#include "platform/cp1252.h"
#include "document_store.h"
#include "email_portal.h"
#include "mail_handler.h"
#include "mail_routes.h"
#include "outbox.h"
#include "route_needs.h"
#include "platform/process.h"

#include <chrono>
#include <new>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

// Which client gets which command line: the route table (mail_routes.cpp),
// by what the handler is (mail_handler.cpp); any client without a row of
// its own goes through xdg-email, and counts as having the message only
// once it has opened every staged copy. A sandboxed client (Flatpak, Snap)
// cannot read the staged copies: a Flatpak client with a route of its own
// gets them shared through the desktop's document store and goes through
// its route, judged as that route is; any other (or with no store) gets the
// message through the desktop's email portal, which is given the copies
// open, and counts as handed over once it has opened every copy.
// Each gets staged copies of the files (outbox.h), is started detached
// (never through a shell) and is given at most kHandOverWaitMs: a client
// that is already running takes the message over from the command, which
// then exits; one started cold is left running once it has opened every
// staged file or the time is up. Either way it reads copies that stay.
namespace handoff {

namespace {

constexpr int kHandOverWaitMs = 5000;
int handOverLimitMs = kHandOverWaitMs;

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
            if (wd < 0) { // cannot tell: wait for the command or the time,
                close();  // and never take the copies as opened
                blind_ = true;
                return;
            }
            pending_.insert(wd);
        }
    }
    ~OpenWatch() { close(); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    int fd() const { return fd_; }

    // Waits until each has been opened or the deadline has passed.
    bool waitAllOpened(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (allOpened())
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready = {fd_, POLLIN, 0};
            if (fd_ < 0 || left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) < 0)
                return false;
        }
    }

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
        return !blind_ && pending_.empty();
    }

  private:
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    bool blind_ = false; // the opening of the copies cannot be seen
    std::set<int> pending_;
};

// The portal starts the client itself: it has the message once the portal
// says so and the client has opened every copy by the deadline, or once
// the user has declined to write it.
bool composedThroughPortal(const ComposeRequest& request,
                           std::chrono::steady_clock::time_point deadline) {
    OpenCopies files(request.files, kPortalOpenFlags); // opened before the watch starts
    OpenWatch watch(request.files);
    switch (composeThroughPortal(request, files, deadline)) {
    case PortalAnswer::Composing:
        return watch.waitAllOpened(deadline);
    case PortalAnswer::Cancelled:
        return true;
    default:
        return false;
    }
}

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
    const MailRoute& route = mailRoute(client->handler.kind);
    bool sandboxed = client->handler.sandboxed && !paths.empty();
    Outbox box = stageAttachments(paths, sandboxed ? kPortalNames : route.needs.names);
    if (!box.complete)
        return false; // never a message with fewer files than the caller counts
    ComposeRequest request;
    request.subject = platform::utf8FromCp1252(message.subject ? message.subject : "");
    request.body = platform::utf8FromCp1252(message.body ? message.body : "");
    request.files = box.files;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(handOverLimitMs);
    if (sandboxed) {
        std::vector<std::string> shared;
        if (route.kind != MailClientKind::Other && route.needs.filesApart)
            shared = shareWithApp(box.files, client->handler.appId, deadline);
        if (shared.empty())
            return composedThroughPortal(request, deadline);
        // The store shows them to this client alone, at these paths, so the
        // route's own rules judge the start (a client may read its
        // attachments only when the message is saved or sent).
        for (size_t i = 0; i < shared.size(); ++i)
            request.files[i].path = shared[i];
    }

    std::vector<std::string> argv = composeCommand(client->handler, request);
    OpenWatch watch(box.files); // the copies themselves, wherever the client reads them
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    platform::DetachedStart start =
        platform::startDetached(argv, left.count() > 0 ? static_cast<int>(left.count()) : 0,
                                watch.fd(), [&watch] { return watch.allOpened(); });
    if (start.outcome == platform::DetachedStart::NotStarted)
        return false;
    bool exited = start.outcome == platform::DetachedStart::Exited;
    bool opened = watch.allOpened();
    if (exited && route.needsOpened && !opened)
        opened = watch.waitAllOpened(deadline); // a running client may open them still
    return handedOver(route, exited, start.status, opened);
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
