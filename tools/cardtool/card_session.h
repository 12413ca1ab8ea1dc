#pragma once
// A CSCAdm session as cardtool drives it: open, context, reader list,
// connection to a reader with a card, and printing of what it sees.
#include "Kvarsel/CSCAdm.h"
#include "commands.h"

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

class CardSession {
  public:
    CardSession() = default;
    ~CardSession(); // disconnects and releases what it took

    // Binds PC/SC and establishes a context; prints the reason on failure.
    bool start();
    // The readers as the library lists them (empty when none or on failure).
    std::vector<std::string> readers();
    // Connects to reader `index` of the list, or (index < 0) to the first
    // one that holds a card; prints the reader's name.
    bool connect(int index);
    // Prints ATR, state and protocol of the connected card.
    bool printState();
    // Sends one command inside a transaction and prints it with the answer
    // and its status word.
    bool send(const Bytes& command);
    // Sends one command as it is (no transaction, nothing printed): the
    // status, and the answer on success.
    unsigned long exchange(const Bytes& command, Bytes& answer);

    CSCAdm& adm() { return adm_; }
    unsigned long protocol() const { return protocol_; }

  private:
    CSCAdm adm_;
    bool context_ = false;
    unsigned long protocol_ = 0;
};

// Hexadecimal text to bytes ("00A4 0400" or "00:a4"); false on other text.
bool parseHex(const std::string& text, Bytes& bytes);
std::string hex(const Bytes& bytes);
// A status as the platform's 32-bit word, e.g. 0x8010000C.
std::string statusText(unsigned long status);
// The answer as data and status word: "01 02 SW 9000".
std::string answerText(const Bytes& answer);
// Reads "--reader N" from args; -1 when absent. The other words stay in rest.
int readerOption(const Args& args, Args& rest);
