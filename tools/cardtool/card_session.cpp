#include "card_session.h"

#include "commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

CardSession::~CardSession() {
    if (adm_.getCardConnected())
        adm_.cardDisconnect(SCARD_LEAVE_CARD);
    if (context_)
        adm_.resourceManagerDisconnect();
}

bool CardSession::start() {
    if (adm_.open() != 0) {
        std::printf("PC/SC library: not found\n");
        return false;
    }
    unsigned long status = adm_.resourceManagerConnect();
    if (status != 0) {
        std::printf("resource manager: %s\n", statusText(status).c_str());
        return false;
    }
    context_ = true;
    return true;
}

std::vector<std::string> CardSession::readers() {
    char* buffer = nullptr;
    unsigned long length = 0;
    unsigned long status = adm_.listReaders(&buffer, &length);
    std::string list;
    if (status == 0 && length > 0) {
        list.assign(length, '\0');
        buffer = &list[0];
        status = adm_.listReaders(&buffer, &length);
    }
    std::vector<std::string> names;
    if (status != 0) {
        std::printf("readers: %s\n", statusText(status).c_str());
        return names;
    }
    for (size_t start = 0; start < list.size() && list[start] != '\0';) {
        names.push_back(list.c_str() + start);
        start += names.back().size() + 1;
    }
    return names;
}

bool CardSession::connect(int index) {
    std::vector<std::string> names = readers();
    for (size_t i = 0; i < names.size(); ++i) {
        if (index >= 0 && static_cast<size_t>(index) != i)
            continue;
        int status = adm_.cardConnect(&names[i][0], SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                      SCARD_SHARE_SHARED);
        if (status == 0) {
            std::printf("reader: %s\n", names[i].c_str());
            return true;
        }
        if (index >= 0)
            std::printf("connect %s: %s\n", names[i].c_str(),
                        statusText(static_cast<unsigned long>(status)).c_str());
    }
    if (index < 0)
        std::printf("connect: no reader holds a card\n");
    return false;
}

bool CardSession::printState() {
    unsigned long state = 0, atrLength = 33;
    unsigned char atr[33];
    int status = adm_.cardState(&state, &protocol_, atr, &atrLength);
    if (status != 0) {
        std::printf("state: %s\n", statusText(static_cast<unsigned long>(status)).c_str());
        return false;
    }
    std::printf("ATR: %s\n", hex(Bytes(atr, atr + atrLength)).c_str());
    std::printf("state: 0x%lX\n", state);
    std::printf("protocol: %s\n", protocol_ == SCARD_PROTOCOL_T0   ? "T=0"
                                  : protocol_ == SCARD_PROTOCOL_T1 ? "T=1"
                                                                   : "other");
    return true;
}

bool CardSession::send(const Bytes& command) {
    if (protocol_ == 0 && !printState())
        return false;
    unsigned long status = adm_.startTransaction();
    if (status != 0) {
        std::printf("transaction: %s\n", statusText(status).c_str());
        return false;
    }
    Bytes answer;
    status = exchange(command, answer);
    adm_.endTransaction(SCARD_LEAVE_CARD);
    std::printf("> %s\n", hex(command).c_str());
    if (status != 0) {
        std::printf("< %s\n", statusText(status).c_str());
        return false;
    }
    std::printf("< %s\n", answerText(answer).c_str());
    return true;
}

unsigned long CardSession::exchange(const Bytes& command, Bytes& answer) {
    Bytes data(command);
    unsigned long sendLength = static_cast<unsigned long>(data.size());
    unsigned char response[258 + 2];
    unsigned long responseLength = sizeof response;
    unsigned long status =
        adm_.transmit(protocol_, data.data(), &sendLength, response, &responseLength);
    if (status == 0)
        answer.assign(response, response + responseLength);
    return status;
}

std::string answerText(const Bytes& answer) {
    if (answer.size() < 2)
        return hex(answer) + " (no status word)";
    Bytes body(answer.begin(), answer.end() - 2);
    char word[16];
    std::snprintf(word, sizeof word, "SW %02X%02X", answer[answer.size() - 2], answer.back());
    return hex(body) + (body.empty() ? "" : " ") + word;
}

bool parseHex(const std::string& text, Bytes& bytes) {
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c != ' ' && c != ':')
            return false;
    }
    if (digits.empty() || digits.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(
            static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return true;
}

std::string hex(const Bytes& bytes) {
    std::string text;
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

std::string statusText(unsigned long status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", status & 0xFFFFFFFFul);
    return text;
}

int readerOption(const Args& args, Args& rest) {
    int reader = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--reader" && i + 1 < args.size())
            reader = std::atoi(args[++i].c_str());
        else
            rest.push_back(args[i]);
    }
    return reader;
}
