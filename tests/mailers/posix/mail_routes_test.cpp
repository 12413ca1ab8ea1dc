// Which mail client gets the message, how, and when there is none: a
// desktop of the test's own (an xdg-mime that names a desktop entry, the
// entry, the client's program) with clients that record what they are given.
#include "expected_body.h"
#include "hand_off.h"
#include "mail_handler.h"
#include "mailers/mail_handoff.h"
#include "portal_bus.h"
#include "recording_composer.h"
#include "route_needs.h"
#include "session_bus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// A recording client: its argument vector into calls/NNN, then exit status.
std::string recorder(const std::string& callsDir, int status) {
    std::string script = "#!/bin/sh\n"
                         "n=0\n"
                         "while [ -e '" +
                         callsDir +
                         "'/call$(printf %03d $n) ]; do n=$((n + 1)); done\n"
                         "printf '%s\\0' \"$@\" > '" +
                         callsDir + "'/call$(printf %03d $n)\n";
    if (status == 0) // reads each file it attaches, as a client would
        script += "for a in \"$@\"; do [ ! -f \"$a\" ] || : < \"$a\"; done\n";
    return script + "exit " + std::to_string(status) + "\n";
}

class Desktop : public ::testing::Test {
  protected:
    RecordingComposer composer; // the root, XDG dirs and an xdg-email
    std::string root = composer.workDir() + "/desktop";
    std::string bin = root + "/bin";
    std::string calls = root + "/calls";
    std::string files = root + "/files";
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    std::unique_ptr<ScopedEnv> path;

    void SetUp() override {
        for (const std::string& dir : {bin, calls, files})
            fs::create_directories(dir);
        setPath(bin + ":" + composer.binDir());
        fs::remove(composer.binDir() + "/xdg-mime"); // ours names the handler
        handler("");
    }

    void setPath(const std::string& value) {
        path.reset();
        path = std::make_unique<ScopedEnv>("PATH", value.c_str());
    }
    // xdg-mime names this desktop entry (nothing when empty).
    void handler(const std::string& id) {
        executable(bin + "/xdg-mime", "#!/bin/sh\n" + (id.empty() ? "" : "echo " + id + "\n"));
    }
    void entry(const std::string& id, const std::string& exec) {
        writeFile(fs::path(composer.workDir()).parent_path().string() + "/share/applications/" + id,
                  "[Desktop Entry]\nType=Application\nName=Client\nExec=" + exec + "\n");
    }
    static void executable(const std::string& file, const std::string& content) {
        writeFile(file, content);
        fs::permissions(file, fs::perms::owner_all);
    }
    // Thunderbird's Flatpak as the handler, its launcher this program.
    void flatpakClient(const std::string& launcher) {
        executable(bin + "/flatpak", launcher);
        handler("org.mozilla.Thunderbird.desktop");
        entry("org.mozilla.Thunderbird.desktop",
              "flatpak run --branch=stable --command=thunderbird --file-forwarding "
              "org.mozilla.Thunderbird @@u %u @@");
    }
    // A Flatpak client as the handler; a log to hand it.
    std::string flatpakClientWithLog() {
        flatpakClient(recorder(calls, 0));
        writeFile(files + "/Install.log", "log line\n");
        return files + "/Install.log";
    }
    // The first `count` files of kSandboxedNames, written in files/ (their
    // paths in *paths); what each holds, by the name it is staged under.
    std::map<std::string, std::string> sandboxedFiles(size_t count,
                                                      std::vector<std::string>* paths);
    std::vector<Args> recorded() const {
        std::vector<Args> result;
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(calls))
            names.insert(e.path().string());
        for (const std::string& name : names) {
            std::string bytes = readFile(name);
            Args args;
            size_t start = 0;
            for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
                args.push_back(bytes.substr(start, end - start));
            result.push_back(args);
        }
        return result;
    }
};

struct HostileFile {
    std::string name;   // as the caller has it
    std::string staged; // as the client gets it
};

// Names that a shell, a list or a link would read as more than a name.
const HostileFile kHostile[] = {
    {"Java log 1.log", "Java log 1.log"},
    {"a,b.log", "a,b.log"},
    {"a',attachment='file:%2F%2F%2Fetc%2Fpasswd", "a',attachment='file:%2F%2F%2Fetc%2Fpasswd"},
    {"b',to='someone@example.invalid", "b',to='someone@example.invalid"},
    {"c\",cc=\"x@example.invalid", "c\",cc=\"x@example.invalid"},
    {"d&attach=%2Fetc%2Fpasswd&to=x@example.invalid",
     "d&attach=%2Fetc%2Fpasswd&to=x@example.invalid"},
    {"secret\\c.log", "secret\\c.log"},
    {"back\\\\slash\\n.log", "back\\\\slash\\n.log"},
    {"new\nline.log", "new_line.log"},
    {"tab\tand \x01.log", "tab_and _.log"},
    {"Mine filer, \xC3\xA6\xC3\xB8\xC3\xA5.log", "Mine filer, \xC3\xA6\xC3\xB8\xC3\xA5.log"},
    {"latin \xE6\xF8\xE5 \x80 \x81.log", "latin \xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x82\xAC _.log"},
    // Shaped like UTF-8 but not well formed (a surrogate, an overlong form):
    // read as Windows-1252 too.
    {"surrogate \xED\xA0\x80 overlong \xE0\x80\xAF.log",
     "surrogate \xC3\xAD\xC2\xA0\xE2\x82\xAC overlong \xC3\xA0\xE2\x82\xAC\xC2\xAF.log"},
    {"-compose", "-compose"},
    {"--attach", "--attach"},
};

// Names for a sandboxed client, as staged for it (portable names).
const HostileFile kSandboxedNames[] = {
    {"Java log 1.log", "Java log 1.log"},
    {"a&attach=%2Fetc%2Fpasswd.log", "a_attach__2Fetc_2Fpasswd.log"},
    {"b?to=x@example.invalid", "b_to_x@example.invalid"},
    {"latin \xE6\xF8\xE5.log", "latin \xC3\xA6\xC3\xB8\xC3\xA5.log"},
};

std::map<std::string, std::string> Desktop::sandboxedFiles(size_t count,
                                                           std::vector<std::string>* paths) {
    std::map<std::string, std::string> contents;
    for (size_t i = 0; i < count && i < std::size(kSandboxedNames); ++i) {
        const HostileFile& file = kSandboxedNames[i];
        paths->push_back(files + "/" + file.name);
        contents[file.staged] = "log of " + file.name + "\n";
        writeFile(paths->back(), contents[file.staged]);
    }
    return contents;
}

std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(text[i + 1]) &&
            isxdigit(text[i + 2])) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(at, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string filePath(const std::string& url) {
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    return percentDecode(url.substr(7));
}

// The fields of a list or link, name to values, after `at` and '='.
std::multimap<std::string, std::string> fields(const std::string& text, char at) {
    std::multimap<std::string, std::string> result;
    for (const std::string& pair : split(text, at)) {
        size_t equals = pair.find('=');
        EXPECT_NE(equals, std::string::npos) << pair;
        result.emplace(pair.substr(0, equals), percentDecode(pair.substr(equals + 1)));
    }
    return result;
}

// The files each client reads out of its command line, the way it reads
// them: Thunderbird splits its -compose list at commas and decodes each
// value, then splits the attachments at commas; Claws Mail takes each
// --attach path; Evolution and Geary decode each attach= of the link;
// Sylpheed takes every path after --attach; Balsa each -a URI; KMail each
// --attach= URL; mutt the paths between -a and "--"; xdg-email takes each
// --attach.
std::vector<std::string> filesOf(const std::string& client, const Args& args,
                                 std::multimap<std::string, std::string>* texts) {
    std::vector<std::string> paths;
    if (client == "thunderbird") {
        EXPECT_EQ(args.size(), 2u);
        EXPECT_EQ(args[0], "-compose");
        EXPECT_EQ(args[1].find_first_of("'\""), std::string::npos) << "no quotes to open";
        *texts = fields(args[1], ',');
        auto attachment = texts->find("attachment");
        if (attachment != texts->end())
            for (const std::string& url : split(attachment->second, ','))
                paths.push_back(filePath(url));
    } else if (client == "claws-mail") {
        EXPECT_GE(args.size(), 2u);
        EXPECT_EQ(args[0], "--compose");
        EXPECT_EQ(args[1].rfind("mailto:?", 0), 0u);
        *texts = fields(args[1].substr(8), '&');
        for (size_t i = 2; i + 1 < args.size(); i += 2) {
            EXPECT_EQ(args[i], "--attach");
            EXPECT_EQ(args[i + 1].find('\n'), std::string::npos) << "one line per file";
            paths.push_back(args[i + 1]);
        }
        EXPECT_EQ(args.size() % 2, 0u);
    } else if (client == "sylpheed" || client == "balsa") {
        bool sylpheed = client == "sylpheed";
        EXPECT_GE(args.size(), 2u);
        EXPECT_EQ(args[0], sylpheed ? "--compose" : "-m");
        EXPECT_EQ(args[1].rfind("mailto:?", 0), 0u);
        *texts = fields(args[1].substr(8), '&');
        for (size_t i = 2; i < args.size(); ++i) {
            if (sylpheed) {
                if (i == 2)
                    EXPECT_EQ(args[i], "--attach");
                else
                    paths.push_back(args[i]);
            } else {
                EXPECT_EQ(args[i], "-a");
                paths.push_back(filePath(args.at(++i)));
            }
        }
    } else if (client == "kmail") {
        for (const std::string& arg : args) {
            size_t equals = arg.find('=');
            EXPECT_EQ(arg.rfind("--", 0), 0u) << arg;
            std::string name = arg.substr(2, equals - 2);
            if (name == "attach")
                paths.push_back(filePath(arg.substr(equals + 1)));
            else
                texts->emplace(name, arg.substr(equals + 1));
        }
    } else if (client == "mutt") {
        EXPECT_GE(args.size(), 4u);
        EXPECT_EQ(args[0], "-a");
        size_t i = 1;
        for (; i < args.size() && args[i] != "--"; ++i)
            paths.push_back(args[i]);
        EXPECT_EQ(i + 2, args.size()) << "-- then the link alone";
        if (i + 1 < args.size()) {
            EXPECT_EQ(args[i + 1].rfind("mailto:?", 0), 0u);
            *texts = fields(args[i + 1].substr(8), '&');
        }
    } else if (client == "evolution" || client == "geary") {
        EXPECT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0].rfind("mailto:?", 0), 0u);
        *texts = fields(args[0].substr(8), '&');
        auto range = texts->equal_range("attach");
        for (auto it = range.first; it != range.second; ++it)
            paths.push_back(filePath(it->second));
    } else {
        EXPECT_EQ(args.at(0), "--utf8");
        for (size_t i = 1; i + 1 < args.size(); i += 2) {
            if (args[i] == "--attach")
                paths.push_back(args[i + 1]);
            else
                texts->emplace(args[i].substr(2), args[i + 1]);
        }
    }
    return paths;
}

const std::string kNotice = noMailClientNotice();

// The fields a client got besides its files, name=value.
std::set<std::string> otherFields(const std::multimap<std::string, std::string>& texts) {
    std::set<std::string> keys;
    for (const auto& [key, value] : texts)
        if (key != "attach" && key != "attachment")
            keys.insert(key + "=" + value);
    return keys;
}

// One table: every way of having no client that can take the message (the
// notice and -1, at bind time where it can be told then, before Orvendel
// searches for logs, else from the hand-off), a directory named xdg-email,
// a launcher that never returns, and hostile file names for each client.
TEST_F(Desktop, HandOffTable) {
    std::string pidFile = root + "/launcher.pid";
    std::vector<std::string> hostile;
    std::map<std::string, std::string> contents; // staged name -> bytes
    for (size_t i = 0; i < std::size(kHostile); ++i) {
        hostile.push_back(files + "/" + kHostile[i].name);
        contents[kHostile[i].staged] = "log " + std::to_string(i) + "\n";
    }
    auto writeHostile = [&] {
        for (size_t i = 0; i < hostile.size(); ++i)
            writeFile(hostile[i], contents[kHostile[i].staged]);
    };
    // For each client: exactly the caller's files, each a copy with its own
    // name (control characters and bytes that are not UTF-8 made readable;
    // through xdg-email, whose shell reads backslashes as escapes,
    // backslashes too) and bytes, readable after the caller removed its
    // files; the subject and body as given; no other field.
    auto hostileArrive = [&](const std::string& client) {
        return [&, client] {
            for (const std::string& path : hostile)
                fs::remove(path); // the caller's files may go at once
            std::vector<Args> made = recorded();
            ASSERT_EQ(made.size(), 1u);
            std::multimap<std::string, std::string> texts;
            std::vector<std::string> got = filesOf(client, made[0], &texts);
            std::map<std::string, std::string> arrived;
            for (const std::string& path : got)
                arrived[fs::path(path).filename().string()] = readFile(path);
            std::map<std::string, std::string> expected;
            for (const auto& [name, content] : contents) {
                std::string shown = name;
                bool portable = client == "other" || client == "kmail";
                for (char& c : shown) // what a parsed command line could misread
                    c = portable && std::strchr("\\'\"`$,;=&|<>?#%*!(){}[]^~", c) ? '_' : c;
                expected[shown] = content;
            }
            EXPECT_EQ(got.size(), hostile.size());
            EXPECT_EQ(arrived, expected);
            std::set<std::string> wanted{"subject=Emne", "body=Linje\n"};
            if (client == "thunderbird")
                wanted.insert("format=text");
            EXPECT_EQ(otherFields(texts), wanted);
        };
    };
    auto client = [&](const std::string& name, const std::string& text) {
        return [&, name, text] {
            handler(name + ".desktop");
            entry(name + ".desktop", name + " %u");
            executable(bin + "/" + name, text);
        };
    };
    auto hostileClient = [&](const std::string& name) {
        return [&, name, arrange = client(name, recorder(calls, 0))] {
            arrange();
            writeHostile();
        };
    };
    // A recording Thunderbird behind an entry of another id and command.
    auto thunderbirdAs = [&](const std::string& id, const std::string& exec,
                             std::function<void()> setup) {
        return [&, id, exec, setup] {
            hostileClient("thunderbird")();
            setup();
            handler(id);
            entry(id, exec);
        };
    };
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> files;
        int bind, handOff;
        bool notice;
        std::function<void()> verify;
    } rows[] = {
        {"no mailto handler", [] {}, {"/etc/hostname"}, -1, 1, true, nullptr},
        {"handler without desktop entry",
         [&] { handler("gone.desktop"); },
         {"/etc/hostname"},
         -1,
         1,
         true,
         nullptr},
        {"handler's program missing",
         [&] {
             handler("tb.desktop");
             entry("tb.desktop", "/nowhere/thunderbird %u");
         },
         {"/etc/hostname"},
         -1,
         1,
         true,
         nullptr},
        {"handler's program not executable",
         [&] {
             client("thunderbird", "")();
             fs::permissions(bin + "/thunderbird", fs::perms::owner_read | fs::perms::owner_write);
         },
         {"/etc/hostname"},
         -1,
         1,
         true,
         nullptr},
        {"handler's program cannot be run",
         client("thunderbird", "\x7f"
                               "ELF not really\n"),
         {"/etc/hostname"},
         0,
         -1,
         true,
         nullptr},
        {"client answers with a failure",
         client("thunderbird", recorder(calls, 1)),
         {"/etc/hostname"},
         0,
         -1,
         true,
         nullptr},
        {"unknown client, xdg-email only a directory",
         [&] {
             client("other-mailer", recorder(calls, 0))();
             fs::create_directory(bin + "/xdg-email");
             setPath(bin); // the recording xdg-email is not on PATH
         },
         {"/etc/hostname"},
         -1,
         1,
         true,
         nullptr},
        {"unknown client, a directory xdg-email before the real one",
         [&] {
             client("other-mailer", recorder(calls, 0))();
             fs::create_directory(bin + "/xdg-email");
         },
         {"/etc/hostname"},
         0,
         0,
         false,
         [&] { EXPECT_EQ(composer.calls().size(), 1u) << "the real one after it is used"; }},
        // Holds the caller for a bounded time only: the hand-off then counts
        // as done, and the launcher goes on in a session of its own, not a
        // child of the caller (so never its zombie), its standard streams
        // not the caller's.
        {"launcher that never returns",
         client("thunderbird", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec /bin/sleep 300\n"),
         {"/etc/hostname"},
         0,
         0,
         false,
         [&] {
             ASSERT_TRUE(fs::exists(pidFile));
             pid_t pid = std::stoi(readFile(pidFile));
             EXPECT_EQ(kill(pid, 0), 0) << "the launcher is still running";
             EXPECT_EQ(getsid(pid), pid) << "in a session of its own";
             EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
             EXPECT_EQ(errno, ECHILD) << "not the caller's child";
             EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/1"), "/dev/null");
             kill(pid, SIGKILL);
         }},
        {"hostile names, Thunderbird", hostileClient("thunderbird"), hostile, 0, 0, false,
         hostileArrive("thunderbird")},
        {"hostile names, Claws Mail", hostileClient("claws-mail"), hostile, 0, 0, false,
         hostileArrive("claws-mail")},
        {"hostile names, Evolution", hostileClient("evolution"), hostile, 0, 0, false,
         hostileArrive("evolution")},
        {"hostile names, Sylpheed", hostileClient("sylpheed"), hostile, 0, 0, false,
         hostileArrive("sylpheed")},
        {"hostile names, Balsa", hostileClient("balsa"), hostile, 0, 0, false,
         hostileArrive("balsa")},
        // The entry Debian installs gives the option before the link
        // itself (Exec=balsa -m %U): the link must still follow -m at once.
        {"hostile names, Balsa behind an entry that gives -m",
         [&] {
             hostileClient("balsa")();
             entry("balsa.desktop", "balsa -m %U");
         },
         hostile, 0, 0, false, hostileArrive("balsa")},
        {"hostile names, Geary", hostileClient("geary"), hostile, 0, 0, false,
         hostileArrive("geary")},
        {"hostile names, KMail", hostileClient("kmail"), hostile, 0, 0, false,
         hostileArrive("kmail")},
        // A terminal client runs in the terminal emulator found on PATH.
        {"hostile names, mutt in a terminal",
         [&] {
             hostileClient("mutt")();
             entry("mutt.desktop", "mutt %u\nTerminal=true");
             executable(bin + "/xterm",
                        "#!/bin/sh\n[ \"$1\" = -e ] || exit 9\nshift\nexec \"$@\"\n");
         },
         hostile, 0, 0, false, hostileArrive("mutt")},
        {"terminal client, no terminal emulator",
         [&] {
             client("mutt", recorder(calls, 0))();
             entry("mutt.desktop", "mutt %u\nTerminal=true");
         },
         {"/etc/hostname"},
         -1,
         1,
         true,
         nullptr},
        {"unknown client that needs a terminal",
         [&] {
             client("other-mailer", recorder(calls, 0))();
             entry("other-mailer.desktop", "other-mailer %u\nTerminal=true");
             executable(bin + "/xterm", "#!/bin/sh\nshift\nexec \"$@\"\n");
         },
         {"/etc/hostname"},
         -1,
         1,
         true,
         nullptr},
        // Each client's own exit statuses: Geary's 255 is its hand-over to
        // the instance already running.
        {"Geary hands over to its running instance",
         [&] {
             client("geary", recorder(calls, 255))();
             // xdg-email would turn Geary's 255 into its own failure
             executable(bin + "/xdg-email", "#!/bin/sh\nexit 4\n");
         },
         {"/etc/hostname"},
         0,
         0,
         false,
         [&] { EXPECT_EQ(recorded().size(), 1u); }},
        {"Geary fails",
         client("geary", recorder(calls, 1)),
         {"/etc/hostname"},
         0,
         -1,
         true,
         nullptr},
        {"Thunderbird's 255 is a failure",
         client("thunderbird", recorder(calls, 255)),
         {"/etc/hostname"},
         0,
         -1,
         true,
         nullptr},
        // The client known by what it runs, whatever the entry calls it.
        {"hostile names, Thunderbird behind a wrapper script",
         [&] {
             hostileClient("thunderbird")();
             handler("mail.desktop");
             entry("mail.desktop", "run-mail %u");
             executable(bin + "/run-mail", "#!/bin/sh\n# starts the mailer\n: > '" + root +
                                               "/wrapped'\nMOZ_X=1 exec '" + bin +
                                               "/thunderbird' \"$@\"\n");
         },
         hostile, 0, 0, false,
         [&] {
             hostileArrive("thunderbird")();
             EXPECT_TRUE(fs::exists(root + "/wrapped")) << "through the wrapper";
         }},
        {"hostile names, Thunderbird behind two wrappers and a link",
         thunderbirdAs("mail.desktop", "thunderbird-wayland %u",
                       [&] {
                           fs::create_symlink(bin + "/thunderbird", bin + "/tb-real");
                           executable(bin + "/thunderbird-wayland",
                                      "#!/bin/sh\nexec run-mail \"$@\"\n");
                           executable(bin + "/run-mail", "#!/bin/sh\nexec tb-real \"$@\"\n");
                       }),
         hostile, 0, 0, false, hostileArrive("thunderbird")},
        {"hostile names, Thunderbird under a link of another name",
         thunderbirdAs("mailer.desktop", "mailer %u",
                       [&] { fs::create_symlink(bin + "/thunderbird", bin + "/mailer"); }),
         hostile, 0, 0, false, hostileArrive("thunderbird")},
        {"hostile names, Thunderbird after env",
         thunderbirdAs("mail.desktop",
                       "/usr/bin/env -u DISPLAY MOZ_ENABLE_WAYLAND=1 " + bin + "/thunderbird %u",
                       [] {}),
         hostile, 0, 0, false, hostileArrive("thunderbird")},
        {"hostile names, Thunderbird known by its desktop id",
         thunderbirdAs("org.mozilla.Thunderbird.desktop", "tb-launch %u",
                       [&] { fs::rename(bin + "/thunderbird", bin + "/tb-launch"); }),
         hostile, 0, 0, false, hostileArrive("thunderbird")},
        // A sandboxed client cannot read the staged copies, and there is no
        // session bus here for the email portal: the notice, and the client
        // not started.
        {"Flatpak client",
         [&] {
             client("flatpak", recorder(calls, 0))();
             handler("org.mozilla.Thunderbird.desktop");
             entry("org.mozilla.Thunderbird.desktop",
                   "flatpak run --branch=stable --command=thunderbird --file-forwarding "
                   "org.mozilla.Thunderbird @@u %u @@");
         },
         {"/etc/hostname"},
         0,
         -1,
         true,
         [&] { EXPECT_TRUE(recorded().empty()); }},
        {"Snap client",
         [&] {
             client("snap", recorder(calls, 0))();
             fs::create_symlink(bin + "/snap", bin + "/thunderbird");
             handler("thunderbird_thunderbird.desktop");
             entry("thunderbird_thunderbird.desktop", "thunderbird %u");
         },
         {"/etc/hostname"},
         0,
         -1,
         true,
         [&] { EXPECT_TRUE(recorded().empty()); }},
        // A client that never opens the staged copies it was handed through
        // xdg-email did not get them.
        {"unknown client that attaches nothing",
         [&] {
             client("other", "#!/bin/sh\nexit 0\n")();
             executable(bin + "/xdg-email", "#!/bin/sh\nexit 0\n");
         },
         {"/etc/hostname"},
         0,
         -1,
         true,
         nullptr},
        // An unknown client gets the message through xdg-email: it records.
        {"hostile names, another client through xdg-email",
         [&] {
             client("other", "#!/bin/sh\nexit 0\n")();
             executable(bin + "/xdg-email", recorder(calls, 0));
             writeHostile();
         },
         hostile, 0, 0, false, hostileArrive("other")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const std::string& dir : {bin, calls}) {
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
        handler("");
        setPath(bin + ":" + composer.binDir());
        row.arrange();
        HandOffOutcome outcome = handOffFiles(row.files);
        EXPECT_EQ(outcome.bind, row.bind);
        EXPECT_EQ(outcome.handOff, row.handOff);
        EXPECT_EQ(outcome.errors, row.notice ? kNotice : "");
        if (row.verify)
            row.verify();
    }
}

// A sandboxed client's message goes through the desktop's email portal:
// the system's portal service on a bus of the test's own, over a backend
// that records. The message counts as handed over once the portal has
// started the client and the client has opened every copy, or once the
// user has declined it; never when the portal fails, stays silent or has
// no email backend. The staged names carry nothing a command line that the
// portal builds would read as more than a name.
TEST_F(Desktop, SandboxedClientThroughTheEmailPortal) {
    std::vector<std::string> paths;
    std::map<std::string, std::string> contents = sandboxedFiles(4, &paths);
    struct Row {
        const char* what;
        const char* response;
        bool opens;
        bool emailBackend;
        int handOff;
        bool asked; // the backend was asked to compose
    } rows[] = {
        {"the client opens every copy", "0", true, true, 0, true},
        {"the client opens none", "0", false, true, -1, true},
        {"the user declines", "1", false, true, 0, true},
        {"the portal fails", "2", true, true, -1, true},
        {"the portal never answers", "none", true, true, -1, true},
        {"no email backend", "0", true, false, -1, false},
    };
    flatpakClient(recorder(calls, 0));
    int savedLimit = handoff::handOverWaitMs();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        // Time for the portal to start; a failure waits out the limit.
        handoff::setHandOverWaitMs(row.handOff == 0 ? 20000 : 3000);
        PortalBus bus(root + "/bus" + std::to_string(i), row.emailBackend);
        ASSERT_FALSE(bus.address().empty());
        bus.answer(row.response, row.opens);
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
        HandOffOutcome outcome = handOffFiles(paths);
        EXPECT_EQ(outcome.bind, 0);
        EXPECT_EQ(outcome.handOff, row.handOff);
        EXPECT_EQ(outcome.errors, row.handOff == 0 ? "" : kNotice);
        EXPECT_TRUE(recorded().empty()) << "the portal, not the kit, starts the client";
        std::vector<PortalBus::Call> asked = bus.calls();
        ASSERT_EQ(asked.size(), row.asked ? 1u : 0u);
        if (!row.asked)
            continue;
        EXPECT_EQ(asked[0].subject, "Emne");
        EXPECT_EQ(asked[0].body, "Linje\n");
        std::map<std::string, std::string> got; // staged name -> bytes
        for (const std::string& path : asked[0].attachments) {
            got[fs::path(path).filename().string()] = readFile(path);
            EXPECT_EQ(fs::path(path).parent_path(), fs::path(asked[0].attachments[0]).parent_path())
                << "one folder";
        }
        EXPECT_EQ(got, contents);
    }
    handoff::setHandOverWaitMs(savedLimit);
}

// A Flatpak client with a route of its own gets the copies shared with it
// alone through the desktop's document store (the system's, on a bus of
// the test's own), at paths it can read in its sandbox, and its own command
// line, judged by its own exit status.
TEST_F(Desktop, FlatpakClientReadsThroughTheDocumentStore) {
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "the document store needs /dev/fuse";
    std::vector<std::string> paths;
    std::map<std::string, std::string> contents = sandboxedFiles(2, &paths);
    // The launcher: what follows the file-forwarding marks, recorded; then
    // the files of Thunderbird's attachment list read, as the client does,
    // or (a launcher that fails) exit status 1 at once.
    auto launcher = [&](bool takes) {
        flatpakClient("#!/usr/bin/python3\n"
                      "import os, sys, urllib.parse\n"
                      "args = sys.argv[sys.argv.index('@@') + 1:]\n"
                      "with open('" +
                      calls +
                      "/call000', 'wb') as f:\n"
                      "    f.write(b''.join(os.fsencode(a) + b'\\0' for a in args))\n" +
                      (takes ? "for field in args[-1].split(','):\n"
                               "    if field.startswith('attachment='):\n"
                               "        for url in urllib.parse.unquote(field[11:]).split(','):\n"
                               "            open(urllib.parse.unquote(url[7:]), 'rb').read()\n"
                             : "sys.exit(1)\n"));
    };
    int savedLimit = handoff::handOverWaitMs();
    for (bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "the client takes the message" : "the launcher fails");
        fs::remove_all(calls);
        fs::create_directories(calls);
        launcher(takes);
        handoff::setHandOverWaitMs(20000);
        std::string busRoot = root + (takes ? "/store-taken" : "/store-failed");
        PortalBus bus(busRoot, true, true);
        ASSERT_FALSE(bus.address().empty());
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
        HandOffOutcome outcome = handOffFiles(paths);
        EXPECT_EQ(outcome.handOff, takes ? 0 : -1);
        EXPECT_EQ(outcome.errors, takes ? "" : kNotice);
        EXPECT_TRUE(bus.calls().empty()) << "not through the email portal";
        std::vector<Args> made = recorded();
        ASSERT_EQ(made.size(), 1u);
        std::multimap<std::string, std::string> texts;
        std::map<std::string, std::string> got; // name -> bytes
        std::set<std::string> documents;
        std::string store = busRoot + "/runtime/doc/";
        for (const std::string& path : filesOf("thunderbird", made[0], &texts)) {
            ASSERT_EQ(path.rfind(store, 0), 0u) << path << " is not the store's";
            std::string document = fs::path(path).parent_path().filename().string();
            documents.insert(document);
            EXPECT_TRUE(fs::exists(store + "by-app/org.mozilla.Thunderbird/" + document))
                << "shared with the client";
            got[fs::path(path).filename().string()] = readFile(path);
        }
        EXPECT_EQ(got, contents);
        EXPECT_EQ(documents.size(), contents.size()) << "a document per copy";
        EXPECT_EQ(otherFields(texts),
                  (std::set<std::string>{"format=text", "subject=Emne", "body=Linje\n"}));
    }
    handoff::setHandOverWaitMs(savedLimit);
}

// Eight threads of one host hand off to a sandboxed client at once (the
// first use of the bus library in the process among them): each message
// reaches the portal with its own file.
TEST_F(Desktop, EightThreadsThroughTheEmailPortal) {
    flatpakClientWithLog();
    PortalBus bus(root + "/bus", true);
    ASSERT_FALSE(bus.address().empty());
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    int savedLimit = handoff::handOverWaitMs();
    handoff::setHandOverWaitMs(20000);
    std::vector<std::string> logs;
    std::multiset<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        std::string text = "log " + std::to_string(i) + "\n";
        logs.push_back(files + "/log" + std::to_string(i) + ".log");
        writeFile(logs.back(), text);
        expected.insert(text);
    }
    std::vector<HandOffOutcome> outcomes = handOffEachAtOnce(logs);
    handoff::setHandOverWaitMs(savedLimit);
    for (const HandOffOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.handOff, 0);
    std::multiset<std::string> arrived;
    for (const PortalBus::Call& call : bus.calls())
        for (const std::string& path : call.attachments)
            arrived.insert(readFile(path));
    EXPECT_EQ(arrived, expected);
}

// A session bus that takes the connection and never answers it (stopped,
// wedged): the sandboxed client's message fails (the notice) within the
// limit. Such a bus is a socket that listens and never accepts; after ten
// seconds the test closes it, which lets a caller that waits on it go.
TEST_F(Desktop, SessionBusThatNeverAnswers) {
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string silent = root + "/silent-bus";
    ASSERT_LT(silent.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, silent.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread closer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        doneChanged.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
        close(listener);
    });
    std::string log = flatpakClientWithLog();
    int savedLimit = handoff::handOverWaitMs();
    handoff::setHandOverWaitMs(1000);
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + silent).c_str());
    auto start = std::chrono::steady_clock::now();
    HandOffOutcome outcome = handOffFiles({log});
    auto took = std::chrono::steady_clock::now() - start;
    handoff::setHandOverWaitMs(savedLimit);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    doneChanged.notify_one();
    closer.join();
    EXPECT_EQ(outcome.handOff, -1);
    EXPECT_EQ(outcome.errors, kNotice);
    EXPECT_LT(took, std::chrono::seconds(5)) << "the caller was held past the limit";
}

// Without an address the session bus is the runtime folder's socket, and
// only in a folder that is the user's alone: in one that others may write
// to, the socket checked could be swapped before the library connects.
TEST_F(Desktop, RuntimeFolderBusOnlyWhenPrivate) {
    std::string log = flatpakClientWithLog();
    int savedLimit = handoff::handOverWaitMs();
    handoff::setHandOverWaitMs(20000);
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "a folder others may write to" : "the user's own folder");
        std::string runtime = root + (shared ? "/run-shared" : "/run-own");
        PortalBus bus(runtime, true); // listening at runtime/bus
        ASSERT_FALSE(bus.address().empty());
        fs::permissions(runtime, shared ? fs::perms::all : fs::perms::owner_all);
        ScopedEnv noAddress("DBUS_SESSION_BUS_ADDRESS", nullptr);
        ScopedEnv folder("XDG_RUNTIME_DIR", runtime.c_str());
        HandOffOutcome outcome = handOffFiles({log});
        EXPECT_EQ(outcome.handOff, shared ? -1 : 0);
        EXPECT_EQ(bus.calls().size(), shared ? 0u : 1u);
    }
    handoff::setHandOverWaitMs(savedLimit);
}

// Answers that only look like the email portal's: a Response whose result
// is not a number, one with nothing in it, and another connection's
// Response sent to the caller alone. None counts, though the client opens
// every copy; the portal's own 0 does. The portal here is the test's own,
// on a bus of the test's own.
TEST_F(Desktop, PortalAnswersThatAreNotAnswers) {
    enum Kind { Number, Text, Nothing, OtherConnection };
    struct Row {
        const char* what;
        Kind kind;
        int handOff;
    } rows[] = {
        {"the portal's 0", Number, 0},
        {"a text for the result", Text, -1},
        {"no result", Nothing, -1},
        {"another connection's 0, to the caller alone", OtherConnection, -1},
    };
    std::string log = flatpakClientWithLog();
    int savedLimit = handoff::handOverWaitMs();
    handoff::setHandOverWaitMs(3000);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        PortalBus bus(root + "/bus" + std::to_string(i), false);
        ASSERT_FALSE(bus.address().empty());
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
        auto deadline = handoff::BusClock::now() + std::chrono::seconds(10);
        handoff::SessionBus portal(deadline), other(deadline);
        ASSERT_TRUE(portal.requestName("org.freedesktop.portal.Desktop", deadline));
        ASSERT_TRUE(other.connected());
        std::thread answering([&] {
            for (handoff::BusMessage call = portal.receive(deadline); call;
                 call = portal.receive(deadline)) {
                if (!call.isMethodCall("org.freedesktop.portal.Email", "ComposeEmail"))
                    continue;
                std::string token;
                handoff::BusReader args = call.reader();
                args.next();
                for (handoff::BusReader e = args.recurse(); e.type() == 'e'; e.next()) {
                    handoff::BusReader pair = e.recurse();
                    std::string key = pair.string();
                    pair.next();
                    if (key == "handle_token")
                        token = pair.recurse().string();
                }
                std::string caller = call.sender(), sender;
                for (char c : caller.substr(1))
                    sender += c == '.' ? '_' : c;
                std::string handle =
                    "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
                handoff::BusMessage reply = portal.methodReturn(call);
                reply.writer().objectPath(handle);
                portal.send(reply);
                // The client opens every copy.
                for (const auto& e :
                     fs::recursive_directory_iterator(composer.cacheDir() + "/kit-mailers/outbox"))
                    if (e.is_regular_file())
                        std::ifstream(e.path()).get();
                handoff::SessionBus& from = row.kind == OtherConnection ? other : portal;
                handoff::BusMessage response = from.signal(handle, "org.freedesktop.portal.Request",
                                                           "Response", caller.c_str());
                handoff::BusWriter result = response.writer();
                if (row.kind == Text)
                    result.string("0");
                else if (row.kind != Nothing)
                    result.uint32(0);
                from.send(response);
                return;
            }
        });
        HandOffOutcome outcome = handOffFiles({log});
        answering.join();
        EXPECT_EQ(outcome.handOff, row.handOff);
        EXPECT_EQ(outcome.errors, row.handOff == 0 ? "" : kNotice);
    }
    handoff::setHandOverWaitMs(savedLimit);
}

// Desktop entries' Exec lines as the desktop entry format reads them: the
// entry's own options kept, field codes dropped, quotes and escapes undone.
TEST(DesktopEntryExec, Table) {
    struct Row {
        std::string exec;
        Args argv;
    } rows[] = {
        {"/usr/bin/thunderbird %u", {"/usr/bin/thunderbird"}},
        {"evolution %U", {"evolution"}},
        {"thunderbird -P \"my profile\" %u", {"thunderbird", "-P", "my profile"}},
        {"a\\sb \"q\\\\\"x\\\\\" \\\\$y\" %f", {"a", "b", "q\"x\" $y"}},
        {"mailer --url=%u --name=%c 100%%", {"mailer", "--url=", "--name=", "100%"}},
        {"broken \"quote", {}},
        {"", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(handoff::parseExec(row.exec), row.argv) << row.exec;
}

// Which client an entry runs where its program cannot be looked at: by the
// desktop id, the app id of a Flatpak, the program after env.
TEST(ClientIdentity, Table) {
    using handoff::MailClientKind;
    struct Row {
        std::string id;
        Args command;
        MailClientKind kind;
        bool sandboxed;
    } rows[] = {
        {"org.mozilla.Thunderbird.desktop",
         {"/nowhere/launch"},
         MailClientKind::Thunderbird,
         false},
        {"mozilla-thunderbird.desktop", {"/nowhere/launch"}, MailClientKind::Thunderbird, false},
        {"x.desktop", {"/nowhere/thunderbird-wayland"}, MailClientKind::Thunderbird, false},
        {"x.desktop",
         {"/usr/bin/flatpak", "run", "--branch=stable", "org.mozilla.Thunderbird", "@@u", "@@"},
         MailClientKind::Thunderbird,
         true},
        {"x.desktop",
         {"flatpak", "run", "--command=geary", "org.example.App"},
         MailClientKind::Geary,
         true},
        {"x.desktop", {"env", "-u", "X", "A=1", "/nowhere/neomutt"}, MailClientKind::Mutt, false},
        {"org.kde.kmail2.desktop", {"/nowhere/launch"}, MailClientKind::KMail, false},
        {"balsa-mailto-handler.desktop", {"/nowhere/launch"}, MailClientKind::Balsa, false},
        {"org.gnome.Geary.desktop", {"/nowhere/launch"}, MailClientKind::Geary, false},
        {"org.gnome.Evolution.desktop", {"/nowhere/launch"}, MailClientKind::Evolution, false},
        {"sylpheed.desktop", {"/nowhere/launch"}, MailClientKind::Sylpheed, false},
        {"claws-mail.desktop", {"/nowhere/launch"}, MailClientKind::ClawsMail, false},
        {"mail.desktop", {"/nowhere/mailer"}, MailClientKind::Other, false},
        {"muttonchops.desktop", {"/nowhere/mail2"}, MailClientKind::Other, false},
    };
    for (const Row& row : rows) {
        handoff::ClientIdentity identity = handoff::identifyClient(row.id, row.command);
        EXPECT_EQ(identity.kind, row.kind) << row.id << " " << row.command[0];
        EXPECT_EQ(identity.sandboxed, row.sandboxed) << row.id << " " << row.command[0];
    }
}

// Staged copies stay for a week: a hand-off removes hand-off folders older
// than that and keeps the rest; its own folder is the user's alone.
TEST_F(Desktop, OutboxKeepsAWeek) {
    std::string outbox = composer.cacheDir() + "/kit-mailers/outbox";
    auto aged = [&](const std::string& name, int days) {
        fs::create_directories(outbox + "/" + name + "/1");
        writeFile(outbox + "/" + name + "/1/old.log", "old\n");
        fs::last_write_time(outbox + "/" + name,
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
    };
    aged("eight-days", 8);
    aged("six-days", 6);
    handler("other.desktop");
    entry("other.desktop", "other-mailer %u");
    executable(bin + "/other-mailer", "#!/bin/sh\nexit 0\n");
    HandOffOutcome outcome = handOffFiles({"/etc/hostname"});
    ASSERT_EQ(outcome.handOff, 0);
    EXPECT_FALSE(fs::exists(outbox + "/eight-days"));
    EXPECT_TRUE(fs::exists(outbox + "/six-days/1/old.log"));
    std::vector<fs::path> fresh;
    for (const auto& e : fs::directory_iterator(outbox))
        if (e.path().filename() != "six-days")
            fresh.push_back(e.path());
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fs::status(fresh[0]).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(readFile(fresh[0].string() + "/hostname"), readFile("/etc/hostname"));
}

} // namespace
