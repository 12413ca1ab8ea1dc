// The card-event subcommands: wait (on this thread), notify (by a window
// notice from Kvarsel's thread), time (a command sent N times with its
// timing) and error (a status's text and error box).
#include "card_session.h"
#include "commands.h"
#include "smartcard/error_text.h"
#include "notice_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const unsigned long kInfinite = 0xFFFFFFFFUL;
// A notification thread sends its notice as soon as its wait ends; this
// much more is allowed for the delivery before the tool gives up.
const unsigned long kNoticeGrace = 2000;

// A number in decimal or 0x-hexadecimal that fits 32 bits.
bool parseNumber(const std::string& text, unsigned long& value) {
    if (text.empty() || text[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFULL)
        return false;
    value = static_cast<unsigned long>(parsed);
    return true;
}

// Takes "name VALUE" out of args into value (left as it is when absent);
// false, with a message, when the value is not a number.
bool numberOption(Args& args, const char* name, unsigned long& value) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name)
            continue;
        if (i + 1 >= args.size() || !parseNumber(args[i + 1], value)) {
            std::printf("%s needs a number\n", name);
            return false;
        }
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return true;
}

bool flagOption(Args& args, const char* name) {
    auto found = std::find(args.begin(), args.end(), name);
    if (found == args.end())
        return false;
    args.erase(found);
    return true;
}

// The reader-state bits by name, e.g. "present inuse changed".
std::string stateText(unsigned long state) {
    static const struct {
        unsigned long bit;
        const char* name;
    } names[] = {{SCARD_STATE_EMPTY, "empty"},         {SCARD_STATE_PRESENT, "present"},
                 {SCARD_STATE_MUTE, "mute"},           {SCARD_STATE_INUSE, "inuse"},
                 {SCARD_STATE_EXCLUSIVE, "exclusive"}, {SCARD_STATE_UNPOWERED, "unpowered"},
                 {SCARD_STATE_ATRMATCH, "atrmatch"},   {SCARD_STATE_UNAVAILABLE, "unavailable"},
                 {SCARD_STATE_UNKNOWN, "unknown"},     {SCARD_STATE_CHANGED, "changed"}};
    std::string text;
    for (const auto& n : names) {
        if (state & n.bit)
            text += (text.empty() ? "" : " ") + std::string(n.name);
    }
    return text.empty() ? "none" : text;
}

// "SW 9000", or what came when the answer has no status word.
std::string statusWord(const Bytes& answer) {
    if (answer.size() < 2)
        return answerText(answer);
    char word[16];
    std::snprintf(word, sizeof word, "SW %02X%02X", answer[answer.size() - 2], answer.back());
    return word;
}

std::string timeoutText(unsigned long timeout) {
    return timeout == kInfinite ? "without limit" : "up to " + std::to_string(timeout) + " ms";
}

// Starts the session and names the first reader, which the waits watch.
bool startWatching(CardSession& session) {
    if (!session.start())
        return false;
    std::vector<std::string> names = session.readers();
    if (!names.empty())
        std::printf("watching: %s\n", names[0].c_str());
    return true;
}

} // namespace

int waitCommand(const Args& args) {
    Args rest(args);
    unsigned long timeout = 10000;
    if (!numberOption(rest, "--timeout", timeout) || !rest.empty())
        return 2;
    CardSession session;
    if (!startWatching(session))
        return 1;
    std::printf("waiting %s for a card\n", timeoutText(timeout).c_str());
    // The status comes back as an int; PC/SC statuses are 32-bit words.
    unsigned long status =
        static_cast<unsigned int>(session.adm().waitForCard(timeout, nullptr, 0));
    if (status == 0) {
        std::printf("card present\n");
        return 0;
    }
    std::printf("%s: %s\n",
                status == static_cast<unsigned long>(SCARD_E_TIMEOUT) ? "no card in time"
                                                                      : "wait failed",
                statusText(status).c_str());
    return 1;
}

int notifyCommand(const Args& args) {
    Args rest(args);
    unsigned long timeout = 10000;
    if (!numberOption(rest, "--timeout", timeout) || rest.size() != 1 ||
        (rest[0] != "insert" && rest[0] != "remove")) {
        std::printf("notify needs insert or remove\n");
        return 2;
    }
    bool insert = rest[0] == "insert";
    NoticeWindow window;
    if (!window.ready()) {
        std::printf("no window for the notice\n");
        return 1;
    }
    CardSession session;
    if (!startWatching(session))
        return 1;
    int thread =
        insert ? session.adm().waitForCardInsert(timeout, window.number(), kCardNoticeMessage)
               : session.adm().waitForCardRemove(timeout, window.number(), kCardNoticeMessage);
    if (thread == -1) {
        std::printf("the wait did not start\n");
        return 1;
    }
    std::printf("waiting %s for the card to be %s (notice 0x%lX to window %lu)\n",
                timeoutText(timeout).c_str(), insert ? "inserted" : "removed", kCardNoticeMessage,
                window.number());
    CardNotice notice;
    unsigned long limit = timeout >= kInfinite - kNoticeGrace ? kInfinite : timeout + kNoticeGrace;
    if (!window.wait(limit, notice)) {
        std::printf("no notice: the wait ended without a change\n");
        return 1;
    }
    unsigned long state = static_cast<unsigned long>(notice.state) & 0xFFFFFFFFUL;
    std::printf("notice: message 0x%lX, wParam %lu, state 0x%08lX (%s)\n", notice.message,
                notice.wParam, state, stateText(state & 0xFFFF).c_str());
    return 0;
}

int timeCommand(const Args& args) {
    Args words;
    int reader = readerOption(args, words);
    unsigned long count = 10;
    if (!numberOption(words, "--count", count) || count == 0 || count > 100000 || words.empty()) {
        std::printf("time needs a command and a count from 1 to 100000\n");
        return 2;
    }
    // One command, which may be written in several words ("00 84 00 00 08").
    std::string text;
    for (const std::string& word : words)
        text += word + " ";
    Bytes command;
    if (!parseHex(text, command)) {
        std::printf("not a command in hexadecimal: %s\n", text.c_str());
        return 2;
    }
    CardSession session;
    if (!session.start() || !session.connect(reader) || !session.printState())
        return 1;
    unsigned long status = session.adm().startTransaction();
    if (status != 0) {
        std::printf("transaction: %s\n", statusText(status).c_str());
        return 1;
    }
    std::printf("> %s, %lu times\n", hex(command).c_str(), count);
    std::vector<long> times;
    for (unsigned long i = 1; i <= count; ++i) {
        Bytes answer;
        status = session.exchange(command, answer);
        long ms = session.adm().getTransmitTime();
        times.push_back(ms);
        std::printf("%4lu: %-10s %ld ms\n", i,
                    status == 0 ? statusWord(answer).c_str() : statusText(status).c_str(), ms);
    }
    session.adm().endTransaction(SCARD_LEAVE_CARD);
    std::sort(times.begin(), times.end());
    size_t middle = times.size() / 2;
    double median = times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2.0;
    std::printf("transmit time over %lu: min %ld ms, median %.1f ms, max %ld ms\n", count,
                times.front(), median, times.back());
    return 0;
}

int errorCommand(const Args& args) {
    Args rest(args);
    if (flagOption(rest, "--caption")) { // the box's caption, from the same table
        std::printf("%s\n", kvarsel::kErrorCaption);
        return 0;
    }
    bool box = !flagOption(rest, "--no-box");
    unsigned long code = 0;
    if (rest.size() != 1 || !parseNumber(rest[0], code)) {
        std::printf("error needs a status code, e.g. 0x8010000A\n");
        return 2;
    }
    char message[kvarsel::kErrorMessageSize];
    kvarsel::formatSmartCardError(code, message);
    std::printf("%s\n", message);
    // The box itself, through the library; an object made with showErrors 0
    // shows nothing.
    CSCAdm adm(box ? 1 : 0);
    adm.error(code);
    return 0;
}
