#pragma once
// The user's session bus (D-Bus), through the system's libdbus-1 loaded at
// run time: nothing is linked, and a machine without the library simply
// has no bus. Only what the hand-off needs: method calls with a deadline,
// signals, a reply to a call, and the argument types s, u, o, h (a
// descriptor, passed as one), arrays, dictionaries and variants.
//
// Every connection is private to its user (never the process's shared one,
// which a host may be using) and is closed by its destructor; no call
// waits past the deadline given to it, and nothing ends the process when
// the bus goes away.
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace handoff {

struct BusApi; // the library's entry points (session_bus.cpp)

using BusClock = std::chrono::steady_clock;

// A message being written: arguments in order, containers opened and
// closed around theirs.
class BusWriter {
  public:
    void string(const char* text); // UTF-8 only: other text fails the message
    void string(const std::string& text) { string(text.c_str()); }
    void uint32(unsigned value);
    void objectPath(const std::string& path);
    void descriptor(int fd); // the message carries a duplicate
    void openArray(const char* elementSignature);
    void openDictEntry();
    void openVariant(const char* signature);
    void close();
    bool ok() const { return ok_; }

  private:
    friend class BusMessage;
    BusWriter(const BusApi* api, void* message);
    struct alignas(16) Iter {
        unsigned char bytes[128]; // larger than the library's iterator
    };
    const BusApi* api_;
    std::deque<Iter> open_; // the outermost first
    bool ok_ = true;
    void append(int type, const void* value);
    void open(int type, const char* signature);
};

// A message read: one argument at a time.
class BusReader {
  public:
    int type() const;           // the D-Bus type code of the current argument, 0 at the end
    std::string string() const; // s, o or g
    unsigned uint32() const;
    std::string bytes() const; // an array of y, as one string
    BusReader recurse() const; // into an array, dict entry or variant
    bool next();

  private:
    friend class BusMessage;
    BusReader(const BusApi* api) : api_(api) {}
    const BusApi* api_;
    struct alignas(16) Iter {
        unsigned char bytes[128];
    } iter_ = {};
    bool valid_ = false;
};

// A message owned (unreferenced when destroyed).
class BusMessage {
  public:
    BusMessage() = default;
    BusMessage(BusMessage&& other) noexcept;
    BusMessage& operator=(BusMessage&& other) noexcept;
    ~BusMessage();
    explicit operator bool() const { return message_ != nullptr; }

    BusWriter writer();
    BusReader reader() const;
    bool isSignal(const char* interface, const char* member) const;
    bool isMethodCall(const char* interface, const char* member) const;
    bool isMethodCall() const; // any
    std::string path() const;
    std::string sender() const; // the unique name of the connection that sent it

  private:
    friend class SessionBus;
    BusMessage(const BusApi* api, void* message) : api_(api), message_(message) {}
    const BusApi* api_ = nullptr;
    void* message_ = nullptr;
};

class SessionBus {
  public:
    // The user's session bus: DBUS_SESSION_BUS_ADDRESS (local sockets
    // only), else the socket $XDG_RUNTIME_DIR/bus (the user's own, in a folder
    // only the user may write to). Not connected (connected() false) when there
    // is no library, no address, the bus refuses us, cannot pass
    // descriptors or does not answer by the deadline.
    explicit SessionBus(BusClock::time_point deadline);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool connected() const { return connection_ != nullptr; }
    const std::string& uniqueName() const { return uniqueName_; }

    BusMessage methodCall(const char* destination, const std::string& path, const char* interface,
                          const char* member);
    BusMessage methodReturn(const BusMessage& call);
    BusMessage errorReply(const BusMessage& call, const char* name);
    // A signal; to one connection alone when destination is given.
    BusMessage signal(const std::string& path, const char* interface, const char* member,
                      const char* destination = nullptr);
    // Sends a call and waits for its reply: an empty message when an error
    // came instead (its name in errorName) or nothing by the deadline.
    BusMessage call(BusMessage& message, BusClock::time_point deadline,
                    std::string* errorName = nullptr);
    // Sends without waiting for any answer.
    bool send(BusMessage& message);
    // Asks the bus for signals matching a rule (without waiting).
    bool addMatch(const std::string& rule);
    // Asks for a well-known name; true once it is ours.
    bool requestName(const char* name, BusClock::time_point deadline);
    // The next message that arrives (a signal, a call), or an empty one at
    // the deadline or when the bus has gone.
    BusMessage receive(BusClock::time_point deadline);

  private:
    const BusApi* api_ = nullptr;
    void* connection_ = nullptr;
    std::string uniqueName_;
};

} // namespace handoff
