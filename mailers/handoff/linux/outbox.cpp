#include "outbox.h"

#include "platform/cp1252.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace handoff {

namespace {

const char kKitFolder[] = "kit-mailers";

bool makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat st;
    return errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == getuid();
}

// Length of the valid UTF-8 sequence at p (at most left bytes), else 0.
size_t utf8Length(const unsigned char* p, size_t left) {
    size_t length = *p < 0x80         ? 1
                    : (*p >> 5) == 6  ? 2
                    : (*p >> 4) == 14 ? 3
                    : (*p >> 3) == 30 ? 4
                                      : 0;
    if (length == 0 || length > left)
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    if (length == 2 && *p < 0xC2)
        return 0; // overlong
    return length;
}

bool copyFile(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    if (close(out) != 0)
        ok = false;
    if (!ok)
        unlink(to.c_str());
    return ok;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

} // namespace

std::string outboxRoot() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else {
        const char* tmp = std::getenv("TMPDIR");
        base = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp");
        return base + "/" + kKitFolder + "-" + std::to_string(getuid()) + "/outbox";
    }
    return base + "/" + kKitFolder + "/outbox";
}

std::string stagedName(const std::string& name, bool forShell) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    size_t left = name.size();
    while (left > 0) {
        size_t length = utf8Length(p, left);
        if (length == 1 && (*p < 0x20 || *p == 0x7F || (forShell && *p == '\\'))) {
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
    return out.empty() ? std::string("_") : out;
}

Outbox stageAttachments(const std::vector<std::string>& paths, bool forShell) {
    Outbox box;
    std::string root = outboxRoot();
    if (root.empty())
        return box;
    // Each level made in turn, mode 0700; an existing one must be ours.
    std::string made;
    size_t at = 0;
    while (at != std::string::npos) {
        at = root.find('/', at + 1);
        made = root.substr(0, at);
        if (!makeFolder(made) && at == std::string::npos)
            return box;
    }
    std::string pattern = root + "/XXXXXX";
    if (!mkdtemp(pattern.data()))
        return box;
    box.folder = pattern;
    int n = 0;
    for (const std::string& path : paths) {
        size_t slash = path.find_last_of('/');
        std::string name =
            stagedName(slash == std::string::npos ? path : path.substr(slash + 1), forShell);
        std::string folder = box.folder + "/" + std::to_string(++n);
        if (mkdir(folder.c_str(), 0700) != 0)
            continue;
        std::string copy = folder + "/" + name;
        if (copyFile(path, copy))
            box.files.push_back({copy, name});
        else
            rmdir(folder.c_str());
    }
    return box;
}

void pruneOutbox(int keepDays) {
    std::string root = outboxRoot();
    DIR* dir = root.empty() ? nullptr : opendir(root.c_str());
    if (!dir)
        return;
    time_t limit = time(nullptr) - static_cast<time_t>(keepDays) * 24 * 60 * 60;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = root + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_mtime < limit)
            nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    closedir(dir);
}

} // namespace handoff
