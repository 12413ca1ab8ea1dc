#include "outbox.h"

#include "platform/cp1252.h"
#include "utf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace handoff {

namespace {

const char kKitFolder[] = "kit-mailers";
constexpr size_t kNameMax = 255; // bytes, as Linux file systems allow
constexpr int kTreeDepth = 4;    // a hand-off folder holds no deeper tree

// An open folder, closed with its owner.
class Folder {
  public:
    explicit Folder(int fd = -1) : fd_(fd) {}
    ~Folder() { reset(); }
    Folder(Folder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Folder& operator=(Folder&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    void reset() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder `name` in parent, made (mode 0700) when missing, never through
// a link; it must be the user's and writable by no one else. Read by
// others is tightened to the user alone.
Folder privateFolder(int parent, const char* name) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return Folder();
    Folder folder(openat(parent, name, kFolderFlags));
    struct stat st;
    if (!folder || fstat(folder.fd(), &st) != 0 || st.st_uid != getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Folder();
    if ((st.st_mode & 077) != 0 && fchmod(folder.fd(), 0700) != 0)
        return Folder();
    return folder;
}

// The cache folder: $XDG_CACHE_HOME, else ~/.cache (made when missing). It
// may be a link the user made, but must be the user's and writable by no
// one else; else empty.
std::string cacheBase(Folder* folder) {
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return {};
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    *folder = Folder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!*folder || fstat(folder->fd(), &st) != 0 || st.st_uid != getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return base;
}

// The cache's outbox, opened level by level; its path in *path.
Folder cacheOutbox(std::string* path) {
    Folder base;
    std::string basePath = cacheBase(&base);
    if (basePath.empty())
        return Folder();
    Folder kit = privateFolder(base.fd(), kKitFolder);
    Folder outbox = kit ? privateFolder(kit.fd(), "outbox") : Folder();
    if (outbox)
        *path = basePath + "/" + kKitFolder + "/outbox";
    return outbox;
}

// A fresh folder of ours in parent, named like mkdtemp's after the prefix.
std::string freshName(int parent, const char* prefix = "") {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                              (static_cast<unsigned long long>(getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
        }
        if (mkdirat(parent, name.c_str(), 0700) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// name with suffix before its extension, cut (at a character) to fit.
std::string fitName(const std::string& name, const std::string& suffix) {
    size_t dot = name.find_last_of('.');
    std::string extension =
        dot != std::string::npos && dot > 0 && name.size() - dot <= 32 ? name.substr(dot) : "";
    std::string stem = name.substr(0, name.size() - extension.size());
    size_t room = kNameMax - extension.size() - suffix.size();
    if (stem.size() > room) {
        stem.resize(room);
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
            stem.pop_back(); // a continuation byte: the character goes whole
        if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0)
            stem.pop_back();
    }
    return stem + suffix + extension;
}

bool copyData(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// The entries of an open folder (without "." and ".."), each with what
// lstat says of it.
std::vector<std::pair<std::string, struct stat>> entriesOf(int folder) {
    std::vector<std::pair<std::string, struct stat>> entries;
    int listed = dup(folder);
    DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            close(listed);
        return entries;
    }
    while (struct dirent* entry = readdir(dir)) {
        struct stat st;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            entries.emplace_back(entry->d_name, st);
    }
    closedir(dir);
    return entries;
}

// Removes the tree `name` in parent: only folders of ours on the parent's
// file system, never through a link (a link is removed, not followed).
void removeTree(int parent, const char* name, dev_t device, int depth) {
    Folder folder(openat(parent, name, kFolderFlags));
    struct stat st;
    if (!folder || fstat(folder.fd(), &st) != 0 || st.st_dev != device || st.st_uid != getuid())
        return;
    std::set<std::string> folders, files;
    for (const auto& [entry, child] : entriesOf(folder.fd()))
        (S_ISDIR(child.st_mode) ? folders : files).insert(entry);
    for (const std::string& file : files)
        unlinkat(folder.fd(), file.c_str(), 0);
    for (const std::string& sub : folders)
        if (depth < kTreeDepth)
            removeTree(folder.fd(), sub.c_str(), device, depth + 1);
    unlinkat(parent, name, AT_REMOVEDIR);
}

struct Source {
    int fd;
    std::string name; // as staged
};

// Copies every source into a fresh folder in parent (parentPath its path);
// on any failure removes what it made and returns false.
bool stageInto(int parent, const std::string& parentPath, const std::vector<Source>& sources,
               Outbox* box) {
    std::string name = freshName(parent);
    Folder folder(name.empty() ? -1 : openat(parent, name.c_str(), kFolderFlags));
    if (!folder) {
        if (!name.empty())
            unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        return false;
    }
    std::string path = parentPath + "/" + name;
    std::vector<StagedFile> made;
    bool ok = true;
    for (const Source& source : sources) {
        if (path.size() + 1 + source.name.size() >= PATH_MAX) {
            ok = false; // a path no client could open
            break;
        }
        int out = openat(folder.fd(), source.name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0) {
            ok = false;
            break;
        }
        made.push_back({path + "/" + source.name, source.name});
        bool copied = lseek(source.fd, 0, SEEK_SET) == 0 && copyData(source.fd, out);
        if (close(out) != 0 || !copied) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        for (const StagedFile& file : made)
            unlinkat(folder.fd(), file.name.c_str(), 0);
        unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        return false;
    }
    box->folder = path;
    box->files = made;
    return true;
}

// The fallback: a fresh private folder of its own in the first usable
// temporary folder ($XDG_RUNTIME_DIR only when it is the user's).
bool stageInFallback(const std::vector<Source>& sources, Outbox* box) {
    struct Place {
        const char* variable; // empty: /tmp
        bool ours;            // must be the user's (the runtime folder; not under sudo -E)
    };
    for (const Place& place :
         {Place{"XDG_RUNTIME_DIR", true}, Place{"TMPDIR", false}, Place{"", false}}) {
        const char* value = *place.variable ? std::getenv(place.variable) : "/tmp";
        if (!value || value[0] != '/')
            continue;
        // Where another user may rename entries (writable by others, not
        // sticky; or theirs, sticky or not), a path to our folder could be
        // made to lead to theirs.
        Folder parent(open(value, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!parent || fstat(parent.fd(), &st) != 0 ||
            (st.st_uid != getuid() && (place.ours || st.st_uid != 0)) ||
            ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0))
            continue;
        std::string name = freshName(parent.fd(), (std::string(kKitFolder) + "-").c_str());
        if (name.empty())
            continue;
        Folder root = privateFolder(parent.fd(), name.c_str());
        if (root && stageInto(root.fd(), std::string(value) + "/" + name, sources, box))
            return true;
        unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR); // ours, made just now, left empty
    }
    return false;
}

} // namespace

OpenCopies::OpenCopies(const std::vector<StagedFile>& files, int flags) {
    for (const StagedFile& file : files) {
        int fd = open(file.path.c_str(), flags | O_CLOEXEC);
        if (fd < 0)
            complete_ = false;
        else
            fds_.push_back(fd);
    }
}

OpenCopies::~OpenCopies() {
    for (int fd : fds_)
        close(fd);
}

std::string stagedName(const std::string& name, const NamePolicy& names) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    size_t left = name.size();
    while (left > 0) {
        size_t length = utf8Length(p, left);
        if (length == 1 && (*p < 0x20 || *p == 0x7F || std::strchr(names.replaced, *p))) {
            out += '_';
        } else if (length > 0) {
            out.append(reinterpret_cast<const char*>(p), length);
        } else {
            // Windows-1252 leaves five bytes undefined: those become '_'.
            unsigned char b = *p;
            char one[2] = {static_cast<char>(b), 0};
            bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            out += undefined ? std::string("_") : platform::utf8FromCp1252(one);
            length = 1;
        }
        p += length;
        left -= length;
    }
    if (out.empty() || out == "." || out == "..")
        out = "_";
    return fitName(out, "");
}

Outbox stageAttachments(const std::vector<std::string>& paths, const NamePolicy& names) {
    Outbox box;
    std::vector<Source> sources;
    std::set<std::string> used;
    for (const std::string& path : paths) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd);
            fd = -1;
        }
        if (fd < 0)
            continue;
        size_t slash = path.find_last_of('/');
        std::string first =
            stagedName(slash == std::string::npos ? path : path.substr(slash + 1), names);
        std::string name = first;
        for (int n = 2; used.count(name); ++n)
            name = fitName(first, "-" + std::to_string(n));
        used.insert(name);
        sources.push_back({fd, name});
    }
    if (!sources.empty()) {
        std::string outboxPath;
        Folder outbox = cacheOutbox(&outboxPath);
        bool staged = (outbox && stageInto(outbox.fd(), outboxPath, sources, &box)) ||
                      stageInFallback(sources, &box);
        box.complete = staged;
    }
    for (const Source& source : sources)
        close(source.fd);
    return box;
}

void pruneOutbox(int keepDays) {
    std::string path;
    Folder outbox = cacheOutbox(&path);
    struct stat st;
    if (!outbox || fstat(outbox.fd(), &st) != 0)
        return;
    time_t limit = time(nullptr) - static_cast<time_t>(keepDays) * 24 * 60 * 60;
    std::set<std::string> aged;
    for (const auto& [entry, child] : entriesOf(outbox.fd()))
        if (S_ISDIR(child.st_mode) && child.st_mtime < limit)
            aged.insert(entry);
    for (const std::string& name : aged)
        removeTree(outbox.fd(), name.c_str(), st.st_dev, 1);
}

} // namespace handoff
