#include "document_store.h"

#include "session_bus.h"

#include <fcntl.h>
#include <unistd.h>

namespace handoff {

namespace {

constexpr const char* kStore = "org.freedesktop.portal.Documents";
constexpr const char* kStorePath = "/org/freedesktop/portal/documents";

// Flags of AddFull: an entry the store has for the file already serves;
// none is made for a file the application can read as it is.
constexpr unsigned kReuseExisting = 1;
constexpr unsigned kAsNeededByApp = 4;

} // namespace

std::vector<std::string> shareWithApp(const std::vector<StagedFile>& files,
                                      const std::string& appId,
                                      std::chrono::steady_clock::time_point deadline) {
    // Descriptors that name the copies without opening them, as the store
    // takes them (it refuses one made with O_NOFOLLOW; the copies are the
    // kit's own files in a private folder).
    OpenCopies fds(files, O_PATH);
    if (!fds.complete() || files.empty() || appId.empty())
        return {};
    SessionBus bus(deadline);
    if (!bus.connected())
        return {};

    BusMessage where = bus.methodCall(kStore, kStorePath, kStore, "GetMountPoint");
    BusMessage mount = bus.call(where, deadline);
    std::string mountPoint = mount ? mount.reader().bytes() : "";
    while (!mountPoint.empty() && mountPoint.back() == '\0')
        mountPoint.pop_back();
    if (mountPoint.empty() || mountPoint[0] != '/')
        return {};

    BusMessage add = bus.methodCall(kStore, kStorePath, kStore, "AddFull");
    BusWriter args = add.writer();
    args.openArray("h");
    for (int fd : fds.fds())
        args.descriptor(fd);
    args.close();
    args.uint32(kReuseExisting | kAsNeededByApp);
    args.string(appId);
    args.openArray("s");
    args.string("read");
    args.close();
    if (!args.ok())
        return {};
    BusMessage reply = bus.call(add, deadline);
    if (!reply)
        return {};
    std::vector<std::string> paths;
    BusReader ids = reply.reader().recurse();
    for (const StagedFile& file : files) {
        if (ids.type() != 's')
            return {}; // fewer answers than files
        std::string id = ids.string();
        // An id is one path element of the store's; none: readable as it is.
        if (id.find('/') != std::string::npos || id == "." || id == "..")
            return {};
        paths.push_back(id.empty() ? file.path : mountPoint + "/" + id + "/" + file.name);
        ids.next();
    }
    return paths;
}

} // namespace handoff
