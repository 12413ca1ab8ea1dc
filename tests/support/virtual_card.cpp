/*
 * Plays a card for vpcd. insert connects to the reader's loopback port and starts run on its own
 * thread. That thread reads framed controls and commands and replies with the ATR or answer's
 * result, until the peer closes or remove writes to the wake pipe. Settings and the record share
 * lock_, so tests may change or read them while the thread runs. changed_ both reports power-ups
 * to waitForPowerUps and cuts an answer delay short on removal.
 */
#include "virtual_card.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kit {

namespace {

// Controls from the reader; power off (0) needs nothing from the card.
constexpr unsigned char powerOn = 1, reset = 2, atrRequest = 4;

// vpcd writes a frame's length and payload in two sends, without
// TCP_NODELAY: Nagle's algorithm holds the payload back until the length is
// acknowledged, and a delayed acknowledgement costs some 40 ms per frame.
// Acknowledging at once after each read (Linux re-enters delayed mode by
// itself, so this is repeated) keeps an exchange well under a millisecond.
void acknowledgeNow(int socket) {
#if defined(TCP_QUICKACK)
    int one = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#else
    (void)socket;
#endif
}

// Reads exactly n bytes unless the wake pipe fires or the peer closes.
bool readFully(int socket, int wake, unsigned char* data, size_t n) {
    // The wake pipe is checked before the socket, so remove ends the read even while data from the
    // reader is pending.
    while (n > 0) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents)
            return false;
        ssize_t got = recv(socket, data, n, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        acknowledgeNow(socket);
        data += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool sendFrame(int socket, const Bytes& payload) {
    // A 10-byte payload goes out as 00 0A followed by its bytes, all in one buffer.
    Bytes frame{static_cast<unsigned char>(payload.size() >> 8),
                static_cast<unsigned char>(payload.size() & 0xFF)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a partial send
        // loops on the rest.
        ssize_t n = send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

int connectLoopback(unsigned short port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // our frames go out whole
    acknowledgeNow(s);
    return s;
}

} // namespace

Bytes VirtualCard::defaultAtr() {
    return {0x3B, 0x80, 0x01, 0x81};
}

VirtualCard::VirtualCard(Bytes atr) : atr_(std::move(atr)) {}

VirtualCard::~VirtualCard() {
    remove();
}

bool VirtualCard::insert(unsigned short port, int timeoutMs) {
    // Any earlier connection is closed first, so a second insert moves the card. A refused connect
    // is retried every 20 ms, about ten tries for a 200 ms timeout.
    remove();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int s = -1;
    while ((s = connectLoopback(port)) < 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        close(s);
        return false;
    }
    // An earlier remove left stopping_ true, which would otherwise end every delayed answer at
    // once.
    stopping_ = false;
    socket_ = s;
    thread_ = std::thread(&VirtualCard::run, this, s);
    return true;
}

void VirtualCard::remove() {
    if (!thread_.joinable())
        return;
    // The flag and notify wake a thread in sleepUnlessStopped, and the pipe byte wakes one in
    // readFully. Descriptors are closed only after join, so the thread never touches a closed one.
    stopping_ = true;
    changed_.notify_all();
    ssize_t ignored = write(wake_[1], "x", 1);
    (void)ignored;
    thread_.join();
    close(socket_);
    close(wake_[0]);
    close(wake_[1]);
    socket_ = wake_[0] = wake_[1] = -1;
}

bool VirtualCard::inserted() const {
    return thread_.joinable();
}

void VirtualCard::setAtr(Bytes atr) {
    std::lock_guard<std::mutex> guard(lock_);
    atr_ = std::move(atr);
}

void VirtualCard::setResponse(Bytes response) {
    setResponder([response](const Bytes&) { return response; });
}

void VirtualCard::setResponder(Responder responder) {
    std::lock_guard<std::mutex> guard(lock_);
    responder_ = std::move(responder);
}

void VirtualCard::setAnswerDelay(int milliseconds) {
    std::lock_guard<std::mutex> guard(lock_);
    answerDelay_ = milliseconds;
}

void VirtualCard::setMute(bool mute) {
    std::lock_guard<std::mutex> guard(lock_);
    mute_ = mute;
}

std::vector<Bytes> VirtualCard::commands() const {
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
}

int VirtualCard::powerUps() const {
    std::lock_guard<std::mutex> guard(lock_);
    return powerUps_;
}

// False only when the timeout passes with fewer power-ups than count.
bool VirtualCard::waitForPowerUps(int count, int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [&] { return powerUps_ >= count; });
}

bool VirtualCard::sleepUnlessStopped(int milliseconds) {
    std::unique_lock<std::mutex> guard(lock_);
    // True when the whole delay passed, false as soon as remove sets stopping_.
    return !changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                              [&] { return stopping_.load(); });
}

Bytes VirtualCard::answer(const Bytes& command) {
    int delay;
    Responder responder;
    {
        // The command is recorded before the delay, so commands() lists it even when removal cuts
        // its answer short. The responder is copied here and called outside the lock.
        std::lock_guard<std::mutex> guard(lock_);
        commands_.push_back(command);
        delay = answerDelay_;
        responder = responder_;
    }
    if (delay > 0 && !sleepUnlessStopped(delay))
        return {};
    return responder ? responder(command) : Bytes{0x90, 0x00};
}

void VirtualCard::run(int socket) {
    for (;;) {
        unsigned char header[2];
        if (!readFully(socket, wake_[0], header, 2))
            return;
        // A header of 00 05 means five payload bytes follow; 00 00 reads nothing more.
        Bytes payload(static_cast<size_t>(header[0]) << 8 | header[1]);
        if (!payload.empty() && !readFully(socket, wake_[0], payload.data(), payload.size()))
            return;
        Bytes atr;
        bool mute;
        {
            std::lock_guard<std::mutex> guard(lock_);
            mute = mute_;
            atr = atr_;
            // Only power-on and reset count, and not while the card is mute.
            bool poweredUp = payload.size() == 1 && (payload[0] == powerOn || payload[0] == reset);
            if (poweredUp && !mute) {
                ++powerUps_;
                changed_.notify_all();
            }
        }
        // A mute card drops every frame, ATR requests included, but keeps reading, so the
        // connection, and with it presence, stays.
        if (mute)
            continue;
        if (payload.size() == 1) {
            if (payload[0] == atrRequest && !sendFrame(socket, atr))
                return;
            continue; // power off, power on and reset take no answer
        }
        Bytes response = answer(payload);
        // stopping_ is checked first, so the empty result of a cut-short delay is never sent.
        if (stopping_ || !sendFrame(socket, response))
            return;
    }
}

} // namespace kit
