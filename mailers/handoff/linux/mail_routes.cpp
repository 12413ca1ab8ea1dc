#include "mail_routes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace handoff {

namespace {

using Args = std::vector<std::string>;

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
Args thunderbird(const ComposeRequest& request) {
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
    return {"-compose", fields};
}

// A mailto: link after an option, then an option before each path (a
// running instance takes each file on a line of its own over its socket:
// staged names hold no line break).
Args composeThenAttachEach(const ComposeRequest& request, const char* compose, const char* attach) {
    Args args{compose, mailtoLink(request, false)};
    for (const StagedFile& file : request.files)
        args.insert(args.end(), {attach, file.path});
    return args;
}

Args clawsMail(const ComposeRequest& request) {
    return composeThenAttachEach(request, "--compose", "--attach");
}

// --attach takes every path after it.
Args sylpheed(const ComposeRequest& request) {
    Args args{"--compose", mailtoLink(request, false)};
    if (!request.files.empty())
        args.push_back("--attach");
    for (const StagedFile& file : request.files)
        args.push_back(file.path);
    return args;
}

// -a takes a URI.
Args balsa(const ComposeRequest& request) {
    Args args{"-m", mailtoLink(request, false)};
    for (const StagedFile& file : request.files)
        args.insert(args.end(), {"-a", fileUrl(file.path)});
    return args;
}

Args mailtoWithAttach(const ComposeRequest& request) {
    return {mailtoLink(request, true)};
}

// Each text in an option of its own, each file as a URL.
Args kmail(const ComposeRequest& request) {
    Args args;
    if (!request.subject.empty())
        args.push_back("--subject=" + request.subject);
    if (!request.body.empty())
        args.push_back("--body=" + request.body);
    for (const StagedFile& file : request.files)
        args.push_back("--attach=" + fileUrl(file.path));
    return args;
}

// -a takes the paths up to "--"; the link after it has no address, so the
// client asks for one first.
Args mutt(const ComposeRequest& request) {
    Args args;
    if (!request.files.empty()) {
        args.push_back("-a");
        for (const StagedFile& file : request.files)
            args.push_back(file.path);
        args.push_back("--");
    }
    args.push_back(mailtoLink(request, false));
    return args;
}

// xdg-email refuses an empty --subject or --body. Being a shell script
// that builds other programs' command lines from the names, it gets
// portable names only.
Args xdgEmail(const ComposeRequest& request) {
    Args args{"--utf8"};
    if (!request.subject.empty())
        args.insert(args.end(), {"--subject", request.subject});
    if (!request.body.empty())
        args.insert(args.end(), {"--body", request.body});
    for (const StagedFile& file : request.files)
        args.insert(args.end(), {"--attach", file.path});
    return args;
}

const MailRoute kRoutes[] = {
    {MailClientKind::Thunderbird,
     {"thunderbird", "icedove", "mozilla-thunderbird"},
     thunderbird,
     {kPlainNames, {0}},
     false},
    {MailClientKind::ClawsMail, {"claws-mail"}, clawsMail, {kPlainNames, {0}}, false},
    {MailClientKind::Evolution, {"evolution"}, mailtoWithAttach, {kPlainNames, {0}}, false},
    {MailClientKind::Sylpheed, {"sylpheed"}, sylpheed, {kPlainNames, {0}}, false},
    // Balsa takes only files of one folder.
    {MailClientKind::Balsa, {"balsa"}, balsa, {kPlainNames, {0}, false}, false},
    // 255: handed to the instance already running.
    {MailClientKind::Geary, {"geary"}, mailtoWithAttach, {kPlainNames, {0, 255}}, false},
    {MailClientKind::KMail, {"kmail"}, kmail, {kPortableNames, {0}}, false},
    // A terminal says nothing of what ran in it.
    {MailClientKind::Mutt, {"mutt", "neomutt"}, mutt, {kPlainNames, {0}}, true},
    {MailClientKind::Other, {}, xdgEmail, {kPortableNames, {0}}, true},
};

bool namedBy(const std::string& name, const char* known) {
    size_t length = std::strlen(known);
    if (name.compare(0, length, known) != 0)
        return false;
    return name.size() == length || std::strchr("-_.0123456789", name[length]);
}

} // namespace

const MailRoute& mailRoute(MailClientKind kind) {
    for (const MailRoute& route : kRoutes)
        if (route.kind == kind)
            return route;
    return kRoutes[std::size(kRoutes) - 1];
}

MailClientKind clientNamed(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> parts{lower};
    for (size_t start = 0, dot; (dot = lower.find('.', start)) != std::string::npos;
         start = dot + 1) {
        parts.push_back(lower.substr(start, dot - start));
        parts.push_back(lower.substr(dot + 1));
    }
    for (const MailRoute& route : kRoutes)
        for (const char* known : route.names)
            for (const std::string& part : parts)
                if (namedBy(part, known))
                    return route.kind;
    return MailClientKind::Other;
}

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

std::vector<std::string> composeCommand(const MailHandler& handler, const ComposeRequest& request) {
    std::vector<std::string> argv = handler.launcher;
    Args args = mailRoute(handler.kind).arguments(request);
    if (handler.kind != MailClientKind::Other) {
        // An entry whose link followed an option (Exec=balsa -m %U) ends in
        // that option: the route gives it before the link itself.
        size_t keep = handler.command.size();
        if (keep > 1 && !args.empty() && handler.command[keep - 1] == args[0])
            --keep;
        argv.insert(argv.end(), handler.command.begin(), handler.command.begin() + keep);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

bool handedOver(const MailRoute& route, bool exited, int status, bool allOpened) {
    if (exited && std::find(route.needs.handedOver.begin(), route.needs.handedOver.end(), status) ==
                      route.needs.handedOver.end())
        return false;
    return allOpened || !route.needsOpened;
}

} // namespace handoff
