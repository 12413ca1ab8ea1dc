#include "mail_handler.h"

#include "mail_routes.h"
#include "platform/process.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace handoff {

namespace {

// xdg-mime asks the desktop (a D-Bus call, a settings tool): bounded.
constexpr int kQueryWaitMs = 5000;

std::string trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && home[0] == '/')
        dirs.push_back(home);
    else if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        dirs.push_back(std::string(h) + "/.local/share");
    const char* system = std::getenv("XDG_DATA_DIRS");
    for (const std::string& dir :
         platform::splitColonList(system && *system ? system : "/usr/local/share:/usr/share")) {
        if (!dir.empty() && dir[0] == '/')
            dirs.push_back(dir);
    }
    return dirs;
}

struct DesktopEntry {
    std::string exec;
    bool terminal = false;
};

// The Exec and Terminal values of the [Desktop Entry] group of the entry
// with this id (a '-' in the id may stand for a sub-folder).
DesktopEntry readDesktopEntry(const std::string& id) {
    DesktopEntry found;
    if (id.empty() || id.find('/') != std::string::npos)
        return found;
    std::vector<std::string> names{id};
    for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
        std::string nested = id;
        nested[dash] = '/';
        names.push_back(nested);
    }
    for (const std::string& dir : dataDirs()) {
        for (const std::string& name : names) {
            std::ifstream entry(dir + "/applications/" + name);
            if (!entry)
                continue;
            std::string line;
            bool inEntry = false;
            while (std::getline(entry, line)) {
                if (!line.empty() && line[0] == '[') {
                    inEntry = trim(line) == "[Desktop Entry]";
                    continue;
                }
                size_t equals = line.find('=');
                if (!inEntry || equals == std::string::npos)
                    continue;
                std::string key = trim(line.substr(0, equals));
                std::string value = trim(line.substr(equals + 1));
                if (key == "Exec")
                    found.exec = value;
                else if (key == "Terminal")
                    found.terminal = value == "true";
            }
            return found;
        }
    }
    return found;
}

std::string baseName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// A word of a shell command line with its quotes undone (an expansion such
// as "$@" or ${DIR} stays as written: it tells nothing here).
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            if (c != ' ' && c != '\t')
                break; // the command ends here
        } else if (c == '#' && !inWord) {
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// The command a wrapper script hands over to: the first `exec` line whose
// program is written out (not an expansion). Empty for anything else.
std::vector<std::string> wrapperTarget(const std::string& path) {
    std::ifstream script(path);
    std::string line;
    if (!std::getline(script, line) || line.rfind("#!", 0) != 0)
        return {};
    for (int lines = 0; lines < 2000 && std::getline(script, line); ++lines) {
        std::vector<std::string> words = shellWords(line);
        size_t i = 0;
        while (i < words.size() && words[i].find('=') != std::string::npos &&
               words[i].find('/') == std::string::npos)
            ++i; // NAME=value before exec
        if (i >= words.size() || words[i] != "exec")
            continue;
        for (++i; i < words.size() && words[i][0] == '-';)
            i += words[i] == "-a" ? 2 : 1; // exec's own options
        if (i < words.size() && words[i].find('$') == std::string::npos)
            return std::vector<std::string>(words.begin() + i, words.end());
    }
    return {};
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The identity of a command (argv[0] not necessarily resolved); depth
// bounds the wrapper scripts followed.
ClientIdentity identifyCommand(std::vector<std::string> argv, int depth) {
    ClientIdentity identity;
    size_t i = 0;
    while (i < argv.size() && argv[i].find('=') != std::string::npos &&
           argv[i].find('/') == std::string::npos)
        ++i; // NAME=value
    while (i < argv.size() && baseName(argv[i]) == "env") {
        for (++i; i < argv.size() && (argv[i][0] == '-' || argv[i].find('=') != std::string::npos);)
            i += argv[i] == "-u" || argv[i] == "-C" ? 2 : 1;
    }
    if (i >= argv.size())
        return identity;
    const std::string& program = argv[i];
    if (baseName(program) == "flatpak") {
        // flatpak run [options] <app id> [arguments]: the app id says which.
        size_t run = i + 1;
        while (run < argv.size() && argv[run] != "run")
            ++run;
        for (size_t j = run + 1; j < argv.size(); ++j) {
            if (argv[j][0] != '-') {
                if (clientNamed(argv[j]) != MailClientKind::Other)
                    identity.kind = clientNamed(argv[j]);
                identity.sandboxed = true;
                identity.appId = argv[j];
                return identity;
            }
            if (argv[j].rfind("--command=", 0) == 0)
                identity.kind = clientNamed(argv[j].substr(10));
        }
        return identity;
    }
    std::string resolved = platform::resolveProgram(program);
    std::string real = resolved.empty() ? std::string() : realPath(resolved);
    // Snap's launchers: /snap/bin/<name> (a link to the snap program).
    if (resolved.rfind("/snap/", 0) == 0 || baseName(real) == "snap") {
        identity.kind = clientNamed(baseName(program));
        identity.sandboxed = true;
        return identity;
    }
    identity.kind = clientNamed(baseName(program));
    if (identity.kind == MailClientKind::Other && !real.empty())
        identity.kind = clientNamed(baseName(real));
    if (identity.kind == MailClientKind::Other && !real.empty() && depth > 0) {
        std::vector<std::string> target = wrapperTarget(real);
        if (!target.empty())
            return identifyCommand(target, depth - 1);
    }
    return identity;
}

// A terminal emulator that runs a command given as separate arguments
// after the option each one takes for it (none for some).
std::vector<std::string> findTerminal() {
    static const struct {
        const char* name;
        const char* option; // before the command, empty for none
    } kTerminals[] = {
        {"xterm", "-e"},
        {"uxterm", "-e"},
        {"konsole", "-e"},
        {"gnome-terminal", "--"},
        {"xfce4-terminal", "-x"},
        {"mate-terminal", "-x"},
        {"kitty", ""},
        {"foot", ""},
        {"alacritty", "-e"},
        {"urxvt", "-e"},
        {"rxvt", "-e"},
    };
    std::vector<std::string> candidates{"x-terminal-emulator"};
    for (const auto& terminal : kTerminals)
        candidates.push_back(terminal.name);
    for (const std::string& candidate : candidates) {
        std::string path = platform::findOnPath(candidate.c_str());
        std::string name = path.empty() ? std::string() : baseName(realPath(path));
        for (const auto& terminal : kTerminals) {
            if (name != terminal.name)
                continue;
            std::vector<std::string> command{path};
            if (*terminal.option)
                command.push_back(terminal.option);
            return command;
        }
    }
    return {};
}

} // namespace

std::vector<std::string> parseExec(const std::string& value) {
    // First the escapes of every string value.
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        char next = i + 1 < value.size() ? value[i + 1] : '\0';
        const char* plain = value[i] != '\\' ? nullptr
                            : next == 's'    ? " "
                            : next == 'n'    ? "\n"
                            : next == 't'    ? "\t"
                            : next == 'r'    ? "\r"
                            : next == '\\'   ? "\\"
                                             : nullptr;
        if (plain) {
            text += plain;
            ++i;
        } else {
            text += value[i]; // other backslashes belong to the quoting below
        }
    }
    // Then the command line: arguments apart at blanks, double quotes with
    // backslash before '"', '`', '$' and '\'.
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false, fieldCode = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < text.size()) {
                arg += text[++i];
            } else {
                arg += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArg && !(fieldCode && arg.empty()))
                args.push_back(arg);
            arg.clear();
            inArg = fieldCode = false;
        } else if (c == '"') {
            quoted = inArg = true;
        } else if (c == '%' && i + 1 < text.size()) {
            inArg = true;
            char code = text[++i];
            if (code == '%')
                arg += '%';
            else
                fieldCode = true; // %u, %f, %i, ...: nothing of ours to put there
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (quoted)
        return {};
    if (inArg && !(fieldCode && arg.empty()))
        args.push_back(arg);
    return args;
}

ClientIdentity identifyClient(const std::string& desktopId,
                              const std::vector<std::string>& command) {
    ClientIdentity identity = identifyCommand(command, 4);
    if (identity.kind == MailClientKind::Other) {
        std::string id = desktopId;
        if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0)
            id.resize(id.size() - 8);
        identity.kind = clientNamed(id);
    }
    return identity;
}

bool findMailHandler(MailHandler* handler) {
    std::string query = platform::findOnPath("xdg-mime");
    std::string output;
    if (query.empty() ||
        platform::runAndRead({query, "query", "default", "x-scheme-handler/mailto"}, kQueryWaitMs,
                             &output) != 0)
        return false;
    // The first line names the entry; some desktops list more, ';'-separated.
    std::string id = trim(output.substr(0, output.find('\n')));
    id = trim(id.substr(0, id.find(';')));
    DesktopEntry entry = readDesktopEntry(id);
    std::vector<std::string> command = parseExec(entry.exec);
    if (command.empty())
        return false;
    std::string program = platform::resolveProgram(command[0]);
    if (program.empty())
        return false;
    command[0] = program;
    ClientIdentity identity = identifyClient(id, command);
    handler->kind = identity.kind;
    handler->sandboxed = identity.sandboxed;
    handler->appId = identity.appId;
    handler->command = command;
    handler->launcher.clear();
    if (identity.kind == MailClientKind::Other) {
        // Clients we do not know get the message through xdg-email, which
        // must then be there; it runs no terminal.
        std::string xdgEmail = platform::findOnPath("xdg-email");
        if (xdgEmail.empty() || entry.terminal)
            return false;
        handler->launcher = {xdgEmail};
    } else if (entry.terminal) {
        handler->launcher = findTerminal();
        if (handler->launcher.empty())
            return false;
    }
    return true;
}

} // namespace handoff
