#include "platform/mail.h"

#include "cp1252.h"
#include "process.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The stand-in for the mail library: xdg-email opens the desktop's mail
// composer with subject, body and attachments filled in and no recipient,
// as MAPI_DIALOG does on Windows. It is started with an argument vector
// (never through a shell) and waited for.
//
// What xdg-email itself does shapes the arguments:
//  - without --utf8 it recodes the texts from the locale's charset, which
//    fails for non-ASCII letters in the C locale; the texts are given to it
//    as UTF-8 and --utf8 says so;
//  - it refuses an empty --subject or --body, so empty texts are left out;
//  - one attachment that does not exist or cannot be read makes it give up
//    the whole message. On Windows the compose dialog still comes up, so
//    such a file is left out and the rest of the message goes through;
//  - it resolves attachment paths against its own working directory; each
//    is made absolute here so the composer gets the file the caller meant.
// File paths are passed byte for byte: they name files of this system in
// its own encoding. Only the subject and body are Windows-1252 texts.
namespace platform {

namespace {

constexpr unsigned long kSuccess = 0; // SUCCESS_SUCCESS
constexpr unsigned long kFailure = 2; // MAPI_E_FAILURE

const char kComposer[] = "xdg-email";
// Any non-null value: the stand-in has nothing to load.
char standInLibrary;

// The absolute path of a readable regular file, or empty.
std::string attachablePath(const char* path) {
    if (!path || !*path)
        return {};
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, R_OK) != 0)
        return {};
    if (path[0] == '/')
        return path;
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return {};
    std::string absolute = std::string(cwd) + "/" + path;
    std::free(cwd);
    return absolute;
}

unsigned long sendThroughComposer(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS, unsigned long) {
    std::string composer = findOnPath(kComposer);
    if (composer.empty() || !message)
        return kFailure;
    std::vector<std::string> argv{composer, "--utf8"};
    if (message->lpszSubject && *message->lpszSubject)
        argv.insert(argv.end(), {"--subject", utf8FromCp1252(message->lpszSubject)});
    if (message->lpszNoteText && *message->lpszNoteText)
        argv.insert(argv.end(), {"--body", utf8FromCp1252(message->lpszNoteText)});
    for (unsigned long i = 0; message->lpFiles && i < message->nFileCount; ++i) {
        std::string path = attachablePath(message->lpFiles[i].lpszPathName);
        if (!path.empty())
            argv.insert(argv.end(), {"--attach", path});
    }
    return runAndWait(argv) == 0 ? kSuccess : kFailure;
}

} // namespace

MailLibrary loadMailLibrary() {
    return findOnPath(kComposer).empty() ? nullptr : &standInLibrary;
}

LPMAPISENDMAIL mailSendEntry(MailLibrary library) {
    return library == &standInLibrary ? &sendThroughComposer : nullptr;
}

void freeMailLibrary(MailLibrary) {}

} // namespace platform
