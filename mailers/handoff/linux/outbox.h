#pragma once
// Copies of the attachments, staged for the mail client in a folder of the
// user's own, so that the client can read them after the caller has removed
// or rewritten its files (a compose window stays open as long as the user
// likes). Layout: $XDG_CACHE_HOME/kit-mailers/outbox/<unique>/<name>, all
// copies of one hand-off in one folder; folders mode 0700, files 0600;
// later stagings remove hand-off folders older than kOutboxKeepDays. Every
// level is opened from the cache folder down without following links and
// must be the user's own and private; when it is not, or the cache cannot
// take the copies, they go to a fresh private folder made for this hand-off
// (kit-mailers-XXXXXX under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp).
#include <string>
#include <vector>

namespace handoff {

constexpr int kOutboxKeepDays = 7;

// What a route's command line cannot carry safely in a file name: besides
// control characters, each ASCII character of `replaced` becomes '_' in the
// staged copy's name.
struct NamePolicy {
    const char* replaced;
};
// Names that travel as arguments of their own or percent-encoded.
constexpr NamePolicy kPlainNames = {""};

struct StagedFile {
    std::string path; // the copy
    std::string name; // its file name, as the client shows it
};

struct Outbox {
    std::string folder; // this hand-off's folder, empty when none was needed or made
    std::vector<StagedFile> files;
    bool complete = true; // false: a readable file could not be staged anywhere
};

// The staged copies opened with these flags (for passing them on as
// descriptors), closed with the holder.
class OpenCopies {
  public:
    OpenCopies(const std::vector<StagedFile>& files, int flags);
    ~OpenCopies();
    OpenCopies(const OpenCopies&) = delete;
    OpenCopies& operator=(const OpenCopies&) = delete;
    bool complete() const { return complete_; } // every copy opened
    const std::vector<int>& fds() const { return fds_; }

  private:
    std::vector<int> fds_;
    bool complete_ = true;
};

// Copies each readable regular file into one fresh folder. A file that is
// missing, unreadable or not a regular file is left out (the compose
// window still opens, as on Windows). Any other failure -- a full or
// foreign cache, a name the file system refuses, a path longer than a
// client can open -- makes the copies again in the fallback folder; when
// that fails too nothing is kept and the outbox is not complete. No folder
// is made when there is nothing to copy. Names: see stagedName; a name that
// repeats within the hand-off gets "-2", "-3", ... before its extension.
Outbox stageAttachments(const std::vector<std::string>& paths, const NamePolicy& names);

// Removes hand-off folders in the cache's outbox last changed more than
// keepDays ago, never following a link or leaving the outbox's file system.
void pruneOutbox(int keepDays);

// The name a file is staged under: its bytes, except that a control
// character (and each character the policy names) becomes '_' and bytes
// that are not UTF-8 are read as Windows-1252, so a name reaches every
// client as one whole name; at most 255 bytes, shortened before its
// extension.
std::string stagedName(const std::string& name, const NamePolicy& names);

} // namespace handoff
