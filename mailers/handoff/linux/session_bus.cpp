/*
 * Opens a private connection to the user's session bus through libdbus-1, loaded at run time, and
 * wraps the library's messages and argument iterators. busApi resolves every entry point once.
 * SessionBus's constructor finds a local address, authenticates, sends Hello and checks that
 * descriptors can be passed, all against one deadline; any failure leaves connection_ null, so
 * every later method returns an empty message or false. BusMessage owns one library message
 * reference, released on destruction or move assignment. BusWriter appends arguments through a
 * stack of nested iterators and records the first failure in ok_, so callers check ok() once
 * before sending; BusReader walks arguments and answers empty values on a type mismatch.
 */
#include "session_bus.h"

#include "platform/dynlib.h"
#include "utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace handoff {

namespace {

// The library's error record, as its interface defines it (two texts, then
// private fields); the tail is larger than the library's.
struct BusError {
    const char* name;
    const char* message;
    unsigned bits;
    void* padding[4];
};

using Bool = uint32_t;

} // namespace

// The entry points of libdbus-1 the bus needs, resolved by name.
struct BusApi {
    Bool (*threadsInit)();
    void (*errorInit)(BusError*);
    void (*errorFree)(BusError*);
    void* (*openPrivate)(const char*, BusError*);
    void (*close)(void*);
    void (*unref)(void*);
    void (*setExitOnDisconnect)(void*, Bool);
    Bool (*canSendType)(void*, int);
    Bool (*isAuthenticated)(void*);
    void* (*sendWithReplyAndBlock)(void*, void*, int, BusError*);
    Bool (*send)(void*, void*, uint32_t*);
    void (*flush)(void*);
    Bool (*readWrite)(void*, int);
    void* (*popMessage)(void*);
    Bool (*setUniqueName)(void*, const char*);
    void* (*newMethodCall)(const char*, const char*, const char*, const char*);
    void* (*newMethodReturn)(void*);
    void* (*newError)(void*, const char*, const char*);
    void* (*newSignal)(const char*, const char*, const char*);
    Bool (*setDestination)(void*, const char*);
    void (*messageUnref)(void*);
    void (*setNoReply)(void*, Bool);
    Bool (*isSignal)(void*, const char*, const char*);
    Bool (*isMethodCall)(void*, const char*, const char*);
    const char* (*getPath)(void*);
    const char* (*getSender)(void*);
    int (*getType)(void*);
    void (*iterInitAppend)(void*, void*);
    Bool (*appendBasic)(void*, int, const void*);
    Bool (*openContainer)(void*, int, const char*, void*);
    Bool (*closeContainer)(void*, void*);
    Bool (*iterInit)(void*, void*);
    int (*argType)(void*);
    void (*getBasic)(void*, void*);
    void (*recurse)(void*, void*);
    Bool (*next)(void*);
    char* (*escapeValue)(const char*);
    void (*free)(void*);
};

namespace {

// Casts the symbol's address to the entry's own function-pointer type; false when the library
// lacks the name, which stops the chain of && below at the first missing entry.
template <typename F> bool resolve(platform::LibraryHandle library, F& entry, const char* name) {
    entry = reinterpret_cast<F>(platform::librarySymbol(library, name));
    return entry != nullptr;
}

// Loaded once and kept: a host may use the library too, and it keeps
// process-wide state that must not be unloaded under it.
const BusApi* busApi() {
    // A function-local static is initialised once even when threads race, and a failed load is
    // kept as nullptr too, so later buses do not retry loading.
    static const BusApi* const api = []() -> const BusApi* {
        platform::LibraryHandle library = platform::loadLibrary("libdbus-1.so.3");
        if (!library)
            return nullptr;
        // Static so the table outlives the lambda and the returned pointer stays valid for the
        // process.
        static BusApi a;
        bool ok =
            resolve(library, a.threadsInit, "dbus_threads_init_default") &&
            resolve(library, a.errorInit, "dbus_error_init") &&
            resolve(library, a.errorFree, "dbus_error_free") &&
            resolve(library, a.openPrivate, "dbus_connection_open_private") &&
            resolve(library, a.close, "dbus_connection_close") &&
            resolve(library, a.unref, "dbus_connection_unref") &&
            resolve(library, a.setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect") &&
            resolve(library, a.canSendType, "dbus_connection_can_send_type") &&
            resolve(library, a.isAuthenticated, "dbus_connection_get_is_authenticated") &&
            resolve(library, a.sendWithReplyAndBlock,
                    "dbus_connection_send_with_reply_and_block") &&
            resolve(library, a.send, "dbus_connection_send") &&
            resolve(library, a.flush, "dbus_connection_flush") &&
            resolve(library, a.readWrite, "dbus_connection_read_write") &&
            resolve(library, a.popMessage, "dbus_connection_pop_message") &&
            resolve(library, a.setUniqueName, "dbus_bus_set_unique_name") &&
            resolve(library, a.newMethodCall, "dbus_message_new_method_call") &&
            resolve(library, a.newMethodReturn, "dbus_message_new_method_return") &&
            resolve(library, a.newError, "dbus_message_new_error") &&
            resolve(library, a.newSignal, "dbus_message_new_signal") &&
            resolve(library, a.setDestination, "dbus_message_set_destination") &&
            resolve(library, a.messageUnref, "dbus_message_unref") &&
            resolve(library, a.setNoReply, "dbus_message_set_no_reply") &&
            resolve(library, a.isSignal, "dbus_message_is_signal") &&
            resolve(library, a.isMethodCall, "dbus_message_is_method_call") &&
            resolve(library, a.getPath, "dbus_message_get_path") &&
            resolve(library, a.getSender, "dbus_message_get_sender") &&
            resolve(library, a.getType, "dbus_message_get_type") &&
            resolve(library, a.iterInitAppend, "dbus_message_iter_init_append") &&
            resolve(library, a.appendBasic, "dbus_message_iter_append_basic") &&
            resolve(library, a.openContainer, "dbus_message_iter_open_container") &&
            resolve(library, a.closeContainer, "dbus_message_iter_close_container") &&
            resolve(library, a.iterInit, "dbus_message_iter_init") &&
            resolve(library, a.argType, "dbus_message_iter_get_arg_type") &&
            resolve(library, a.getBasic, "dbus_message_iter_get_basic") &&
            resolve(library, a.recurse, "dbus_message_iter_recurse") &&
            resolve(library, a.next, "dbus_message_iter_next") &&
            resolve(library, a.escapeValue, "dbus_address_escape_value") &&
            resolve(library, a.free, "dbus_free");
        // Only a library missing some entry is released; one that resolved fully stays loaded, as
        // its table points into it.
        if (!ok) {
            platform::freeLibrary(library);
            return nullptr;
        }
        // The library's locks, made here once: its own making of them on
        // first use races when threads of a host hand off at once.
        return a.threadsInit() ? &a : nullptr;
    }();
    return api;
}

// Milliseconds left until the deadline; 0 once it has passed.
int millisecondsLeft(BusClock::time_point deadline) {
    // duration_cast truncates, so less than a millisecond left counts as passed: a deadline 1.9 ms
    // ahead gives 1, one 0.9 ms ahead gives 0.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - BusClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Whether every entry of an address is a local socket (unix:): connecting
// to one answers at once, where a network address may keep the caller
// waiting past any limit.
bool isLocal(const std::string& address) {
    // Entries are separated by ';', and each must begin with "unix:". Example:
    // "unix:path=/a;tcp:host=h" fails at the second entry, while "unix:path=/a;" is local, since a
    // trailing ';' ends the list.
    size_t start = 0;
    for (;;) {
        if (address.compare(start, 5, "unix:") != 0)
            return false;
        size_t end = address.find(';', start);
        if (end == std::string::npos || end + 1 == address.size())
            return true;
        start = end + 1;
    }
}

// The session bus's address: the environment's, else the user's own bus
// socket in the runtime folder (never a bus started on the user's behalf).
std::string sessionAddress(const BusApi& api) {
    // A set but non-local address yields "" with no fall-back to the runtime folder; only an unset
    // or empty variable falls through.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return isLocal(address) ? address : "";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative runtime path is refused, as it would depend on the current directory.
    if (!runtime || *runtime != '/')
        return "";
    // The folder must be the user's alone: in one that others may write
    // to, the socket checked could be swapped before the library connects.
    std::string socket = std::string(runtime) + "/bus";
    // The folder is checked with stat (a link to it is followed) and must be a directory owned by
    // the effective user without group or other write; the socket is checked with lstat and must
    // itself be a socket of that user.
    struct stat folder, st;
    if (stat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid() ||
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || lstat(socket.c_str(), &st) != 0 ||
        !S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
        return "";
    // Escaped because the address syntax gives characters such as ';' and ',' a meaning of their
    // own; the library allocates the result, so it is released with the library's own free.
    char* escaped = api.escapeValue(socket.c_str());
    if (!escaped)
        return "";
    std::string address = std::string("unix:path=") + escaped;
    api.free(escaped);
    return address;
}

} // namespace

// ---- writing ----

BusWriter::BusWriter(const BusApi* api, void* message) : api_(api) {
    // The first iterator is the message's top level, so open_ is never empty; with no api or
    // message the writer starts failed and every later append is skipped.
    open_.emplace_back();
    if (api_ && message)
        api_->iterInitAppend(message, open_.back().bytes);
    else
        ok_ = false;
}

void BusWriter::append(int type, const void* value) {
    // After the first failure nothing more is appended, so one ok() check covers the whole
    // message.
    if (ok_ && !api_->appendBasic(open_.back().bytes, type, value))
        ok_ = false;
}

// The library ends the process on a string that is not UTF-8: such a text
// fails the message instead.
void BusWriter::string(const char* text) {
    // Steps through the text one UTF-8 sequence at a time; utf8Length gives 0 for an invalid
    // sequence. Example: "é" is one 2-byte step, while a lone 0xE9 byte fails the writer.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t left = std::strlen(text), length; left > 0; p += length, left -= length)
        if ((length = utf8Length(p, left)) == 0) {
            ok_ = false;
            return;
        }
    // The library reads a string argument through a pointer to the char pointer, hence &text.
    append('s', &text);
}

void BusWriter::uint32(unsigned value) {
    // Widened into a fixed 32-bit value, since the library reads exactly four bytes for 'u'.
    uint32_t v = value;
    append('u', &v);
}

void BusWriter::objectPath(const std::string& path) {
    const char* text = path.c_str();
    append('o', &text);
}

void BusWriter::descriptor(int fd) {
    append('h', &fd);
}

void BusWriter::openArray(const char* elementSignature) {
    open('a', elementSignature);
}

void BusWriter::openDictEntry() {
    open('e', nullptr);
}

void BusWriter::openVariant(const char* signature) {
    open('v', signature);
}

// The library's iterators stay where they were opened until closed: a
// deque never moves its elements.
void BusWriter::open(int type, const char* signature) {
    // The reference is taken before emplace_back; adding at a deque's end keeps references to
    // existing elements valid. A sub-iterator is pushed even after a failure, so every open still
    // pairs with a close.
    Iter& outer = open_.back();
    open_.emplace_back();
    if (ok_ && !api_->openContainer(outer.bytes, type, signature, open_.back().bytes))
        ok_ = false;
}

void BusWriter::close() {
    // Only the top-level iterator is left, so there is nothing to close: an unbalanced close fails
    // the writer.
    if (open_.size() < 2) {
        ok_ = false;
        return;
    }
    Iter& sub = open_.back();
    Iter& outer = open_[open_.size() - 2];
    if (ok_ && !api_->closeContainer(outer.bytes, sub.bytes))
        ok_ = false;
    // Popped whether or not closing succeeded, keeping the stack matched to the caller's opens.
    open_.pop_back();
}

// ---- reading ----

int BusReader::type() const {
    // Type 0 stands for no argument, so every getter on an invalid reader sees a mismatch; the
    // const_cast is needed only because the library's reading functions take a non-const iterator.
    return valid_ ? api_->argType(const_cast<unsigned char*>(iter_.bytes)) : 0;
}

std::string BusReader::string() const {
    int t = type();
    // Strings, object paths and signatures are all read as text.
    if (t != 's' && t != 'o' && t != 'g')
        return "";
    const char* text = nullptr;
    api_->getBasic(const_cast<unsigned char*>(iter_.bytes), &text);
    return text ? text : "";
}

unsigned BusReader::uint32() const {
    if (type() != 'u')
        return 0;
    uint32_t value = 0;
    api_->getBasic(const_cast<unsigned char*>(iter_.bytes), &value);
    return value;
}

std::string BusReader::bytes() const {
    std::string text;
    if (type() != 'a')
        return text;
    // Reads an array of bytes element by element, stopping at the end (type 0) or at the first
    // element that is not a byte; an empty array, or an array of another type, gives "".
    for (BusReader item = recurse(); item.type() == 'y'; item.next()) {
        unsigned char byte = 0;
        api_->getBasic(const_cast<unsigned char*>(item.iter_.bytes), &byte);
        text += static_cast<char>(byte);
    }
    return text;
}

BusReader BusReader::recurse() const {
    // The sub-reader stays invalid unless the current argument is a container (array, dict entry,
    // variant or struct), so reading into a plain value yields only empty answers.
    BusReader sub(api_);
    int t = type();
    if (t == 'a' || t == 'e' || t == 'v' || t == 'r') {
        api_->recurse(const_cast<unsigned char*>(iter_.bytes), sub.iter_.bytes);
        sub.valid_ = true;
    }
    return sub;
}

bool BusReader::next() {
    // Once invalid, a reader stays invalid: the library is not asked to step past the last
    // argument again.
    valid_ = valid_ && api_->next(iter_.bytes);
    return valid_;
}

// ---- messages ----

BusMessage::BusMessage(BusMessage&& other) noexcept
    : api_(other.api_), message_(std::exchange(other.message_, nullptr)) {}

BusMessage& BusMessage::operator=(BusMessage&& other) noexcept {
    if (this != &other) {
        // The message held is released before taking the other's; the self-assignment check keeps
        // a message from being released and then kept.
        if (message_)
            api_->messageUnref(message_);
        api_ = other.api_;
        message_ = std::exchange(other.message_, nullptr);
    }
    return *this;
}

BusMessage::~BusMessage() {
    if (message_)
        api_->messageUnref(message_);
}

BusWriter BusMessage::writer() {
    // Over a null message the writer starts failed, so building arguments for a call that could
    // not be made fails at ok().
    return BusWriter(api_, message_);
}

BusReader BusMessage::reader() const {
    BusReader reader(api_);
    if (message_)
        reader.valid_ = api_->iterInit(message_, reader.iter_.bytes);
    return reader;
}

bool BusMessage::isSignal(const char* interface, const char* member) const {
    return message_ && api_->isSignal(message_, interface, member);
}

bool BusMessage::isMethodCall(const char* interface, const char* member) const {
    return message_ && api_->isMethodCall(message_, interface, member);
}

std::string BusMessage::sender() const {
    const char* sender = message_ ? api_->getSender(message_) : nullptr;
    return sender ? sender : "";
}

bool BusMessage::isMethodCall() const {
    // 1 is the library's type for a method call.
    return message_ && api_->getType(message_) == 1;
}

std::string BusMessage::path() const {
    const char* path = message_ ? api_->getPath(message_) : nullptr;
    return path ? path : "";
}

// ---- the bus ----

SessionBus::SessionBus(BusClock::time_point deadline) : api_(busApi()) {
    // Every early return leaves connection_ null, which each method checks first.
    if (!api_)
        return;
    std::string address = sessionAddress(*api_);
    if (address.empty())
        return;
    BusError error;
    api_->errorInit(&error);
    // Only whether a connection came back matters; the error's details are released unread.
    void* connection = api_->openPrivate(address.c_str(), &error);
    api_->errorFree(&error);
    if (!connection)
        return;
    // Keeps a disconnect of this connection from ending the host process.
    api_->setExitOnDisconnect(connection, 0);
    connection_ = connection;
    // Authenticated first, by the deadline: the library's first send waits
    // without limit for a bus that has taken the connection but never
    // answers it.
    while (!api_->isAuthenticated(connection_)) {
        int left = millisecondsLeft(deadline);
        // A false readWrite means the connection is gone. A private connection is closed before
        // its last reference is dropped, as the library requires.
        if (left == 0 || !api_->readWrite(connection_, left)) {
            api_->close(connection_);
            api_->unref(connection_);
            connection_ = nullptr;
            return;
        }
    }
    // Hello, with the deadline (the library's own registration waits for
    // as long as it likes); its answer is the connection's unique name.
    BusMessage hello = methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "Hello");
    BusMessage reply = call(hello, deadline);
    // No reply, or one without a string, gives an empty name, which fails the connection below.
    std::string name = reply ? reply.reader().string() : "";
    // Known only once the connection is authenticated: whether it passes
    // descriptors.
    if (name.empty() || !api_->setUniqueName(connection_, name.c_str()) ||
        !api_->canSendType(connection_, 'h')) {
        api_->close(connection_);
        api_->unref(connection_);
        connection_ = nullptr;
        return;
    }
    // Set only once every step succeeded, so a non-empty uniqueName_ marks a usable bus.
    uniqueName_ = name;
}

SessionBus::~SessionBus() {
    if (connection_) {
        // Nothing left to send matters now: no flush, which could wait on a
        // bus that has stopped reading.
        api_->close(connection_);
        api_->unref(connection_);
    }
}

BusMessage SessionBus::methodCall(const char* destination, const std::string& path,
                                  const char* interface, const char* member) {
    if (!connection_)
        return {};
    return BusMessage(api_, api_->newMethodCall(destination, path.c_str(), interface, member));
}

BusMessage SessionBus::methodReturn(const BusMessage& call) {
    if (!connection_ || !call.message_)
        return {};
    return BusMessage(api_, api_->newMethodReturn(call.message_));
}

BusMessage SessionBus::errorReply(const BusMessage& call, const char* name) {
    if (!connection_ || !call.message_)
        return {};
    // An error reply with a name but no message text.
    return BusMessage(api_, api_->newError(call.message_, name, nullptr));
}

BusMessage SessionBus::signal(const std::string& path, const char* interface, const char* member,
                              const char* destination) {
    if (!connection_)
        return {};
    BusMessage message(api_, api_->newSignal(path.c_str(), interface, member));
    // A null destination leaves the signal broadcast; when setting one fails, the message is
    // released by its holder and an empty one returned.
    if (message && destination && !api_->setDestination(message.message_, destination))
        return {};
    return message;
}

BusMessage SessionBus::call(BusMessage& message, BusClock::time_point deadline,
                            std::string* errorName) {
    // A deadline that has already passed sends nothing and leaves *errorName untouched.
    int left = millisecondsLeft(deadline);
    if (!connection_ || !message || left == 0)
        return {};
    BusError error;
    api_->errorInit(&error);
    BusMessage reply(api_,
                     api_->sendWithReplyAndBlock(connection_, message.message_, left, &error));
    // Empty on success; on failure the library's error name when it set one, else empty.
    if (errorName)
        *errorName = !reply && error.name ? error.name : "";
    api_->errorFree(&error);
    return reply;
}

bool SessionBus::send(BusMessage& message) {
    if (!connection_ || !message)
        return false;
    // Marked so the receiver sends no answer; the flush then waits, without a deadline, until the
    // queued message is written.
    api_->setNoReply(message.message_, 1);
    if (!api_->send(connection_, message.message_, nullptr))
        return false;
    api_->flush(connection_);
    return true;
}

bool SessionBus::addMatch(const std::string& rule) {
    BusMessage add = methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "AddMatch");
    BusWriter args = add.writer();
    // A rule that is not UTF-8, or a bus without a connection, fails the writer, so nothing is
    // sent and the result is false.
    args.string(rule);
    return args.ok() && send(add);
}

bool SessionBus::requestName(const char* name, BusClock::time_point deadline) {
    BusMessage request = methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "RequestName");
    BusWriter args = request.writer();
    args.string(name);
    args.uint32(4); // do not queue
    if (!args.ok())
        return false;
    BusMessage reply = call(request, deadline);
    // Any other answer (queued not asked for, already owner, exists) or no reply gives false.
    return reply && reply.reader().uint32() == 1; // the primary owner
}

BusMessage SessionBus::receive(BusClock::time_point deadline) {
    if (!connection_)
        return {};
    for (;;) {
        // Messages already queued are handed out before any wait: one readWrite may bring in
        // several, which the following calls return at once.
        if (void* message = api_->popMessage(connection_))
            return BusMessage(api_, message);
        int left = millisecondsLeft(deadline);
        if (left == 0 || !api_->readWrite(connection_, left))
            return {}; // the time is up, or the bus has gone
    }
}

} // namespace handoff
