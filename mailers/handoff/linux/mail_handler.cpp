#include "mail_handler.h"

#include "platform/process.h"

#include <cstdlib>
#include <fstream>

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

// The Exec value of the [Desktop Entry] group of the entry with this id
// (a '-' in the id may stand for a sub-folder), or empty.
std::string execOfDesktopEntry(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos)
        return {};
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
                if (!inEntry)
                    continue;
                size_t equals = line.find('=');
                if (equals != std::string::npos && trim(line.substr(0, equals)) == "Exec")
                    return trim(line.substr(equals + 1));
            }
            return {};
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

MailClientKind clientKind(const std::string& program) {
    std::string name = program.substr(program.find_last_of('/') + 1);
    if (name == "thunderbird" || name == "thunderbird-bin")
        return MailClientKind::Thunderbird;
    if (name == "claws-mail")
        return MailClientKind::ClawsMail;
    if (name == "evolution")
        return MailClientKind::Evolution;
    return MailClientKind::Other;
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
    std::vector<std::string> command = parseExec(execOfDesktopEntry(id));
    if (command.empty())
        return false;
    std::string program = platform::resolveProgram(command[0]);
    if (program.empty())
        return false;
    command[0] = program;
    handler->desktopId = id;
    handler->kind = clientKind(program);
    handler->command = command;
    // Clients we do not know get the message through xdg-email, which must
    // then be there as well.
    return handler->kind != MailClientKind::Other || !platform::findOnPath("xdg-email").empty();
}

} // namespace handoff
