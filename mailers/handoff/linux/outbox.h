#pragma once
// Copies of the attachments, staged for the mail client in a folder of the
// user's own, so that the client can read them after the caller has removed
// or rewritten its files (a compose window stays open as long as the user
// likes). Layout: $XDG_CACHE_HOME/kit-mailers/outbox/<unique>/<n>/<name>
// (a folder per file, so two files of one name stay apart),
// folders mode 0700, files 0600; later stagings remove what is older than
// kOutboxKeepDays.
#include <string>
#include <vector>

namespace handoff {

constexpr int kOutboxKeepDays = 7;

struct StagedFile {
    std::string path; // the copy
    std::string name; // its file name, as the client shows it
};

struct Outbox {
    std::string folder; // this hand-off's folder, empty when none could be made
    std::vector<StagedFile> files;
};

// The folder that holds every hand-off's folder: under $XDG_CACHE_HOME,
// else ~/.cache, else $TMPDIR (or /tmp) in kit-mailers-<uid>.
std::string outboxRoot();

// Copies each readable regular file into a fresh folder under the root. A
// file that is missing, unreadable or not a regular file is left out (the
// compose window still opens, as on Windows). File names keep their bytes,
// except that a control character becomes '_' and bytes that are not UTF-8
// are read as Windows-1252: a name reaches every client as one whole name.
// forShell: the names also lose their backslashes, for a hand-off through a
// shell script that reads them as escapes (xdg-email).
Outbox stageAttachments(const std::vector<std::string>& paths, bool forShell);

// Removes hand-off folders under the root last changed more than keepDays ago.
void pruneOutbox(int keepDays);

// The name a file is staged under (see stageAttachments).
std::string stagedName(const std::string& name, bool forShell);

} // namespace handoff
