#include "mail_routes.h"

#include <cstring>

namespace handoff {

namespace {

// A mailto: link without an address: subject, body and (attach non-empty)
// one attach= per file URL.
std::string mailtoLink(const ComposeRequest& request, bool attach) {
    std::string link = "mailto:";
    char separator = '?';
    auto add = [&](const char* name, const std::string& value) {
        link += separator;
        link += name;
        link += '=';
        link += percentEncode(value);
        separator = '&';
    };
    if (!request.subject.empty())
        add("subject", request.subject);
    if (!request.body.empty())
        add("body", request.body);
    for (size_t i = 0; attach && i < request.files.size(); ++i)
        add("attach", fileUrl(request.files[i].path));
    return link;
}

// Thunderbird's -compose list: name=value pairs apart at commas. A value
// neither in quotes is URI-decoded once; the attachment value is then split
// at commas into URLs. So each URL is percent-encoded (no comma of a name
// survives), and every value is percent-encoded once more over that: no
// comma, quote or '=' is left for the list to split at.
std::string thunderbirdFields(const ComposeRequest& request) {
    std::string fields = "format=text";
    if (!request.subject.empty())
        fields += ",subject=" + percentEncode(request.subject);
    if (!request.body.empty())
        fields += ",body=" + percentEncode(request.body);
    std::string urls;
    for (const StagedFile& file : request.files)
        urls += (urls.empty() ? "" : ",") + fileUrl(file.path);
    if (!urls.empty())
        fields += ",attachment=" + percentEncode(urls);
    return fields;
}

} // namespace

std::string percentEncode(const std::string& text, const char* keep) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     std::strchr("-._~", c) || (c && std::strchr(keep, c));
        if (plain && c) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

std::string fileUrl(const std::string& path) {
    return "file://" + percentEncode(path, "/");
}

std::vector<std::string> composeCommand(const MailHandler& handler, const std::string& xdgEmail,
                                        const ComposeRequest& request) {
    std::vector<std::string> argv = handler.command;
    switch (handler.kind) {
    case MailClientKind::Thunderbird:
        argv.insert(argv.end(), {"-compose", thunderbirdFields(request)});
        break;
    case MailClientKind::ClawsMail:
        // A running instance takes each file on a line of its own over its
        // socket: staged names hold no line break.
        argv.insert(argv.end(), {"--compose", mailtoLink(request, false)});
        for (const StagedFile& file : request.files)
            argv.insert(argv.end(), {"--attach", file.path});
        break;
    case MailClientKind::Evolution:
        argv.push_back(mailtoLink(request, true));
        break;
    case MailClientKind::Other:
        // xdg-email refuses an empty --subject or --body.
        argv = {xdgEmail, "--utf8"};
        if (!request.subject.empty())
            argv.insert(argv.end(), {"--subject", request.subject});
        if (!request.body.empty())
            argv.insert(argv.end(), {"--body", request.body});
        for (const StagedFile& file : request.files)
            argv.insert(argv.end(), {"--attach", file.path});
        break;
    }
    return argv;
}

} // namespace handoff
