#pragma once
// A smart card of our own for the virtual reader driver of pcscd (vpcd):
// it connects to the driver's port on the loopback address, which the
// reader takes as a card insertion, and answers on its own thread. Frames
// both ways are a 2-byte big-endian length and a payload; a 1-byte payload
// from the reader is a control (0 power off, 1 power on, 2 reset, 4 send
// the ATR, which the reader also uses to poll for presence), a longer one is
// a command to answer. Only the ATR request gets a reply among the controls.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

using Bytes = std::vector<unsigned char>;

class VirtualCard {
  public:
    using Responder = std::function<Bytes(const Bytes& command)>;

    explicit VirtualCard(Bytes atr = defaultAtr());
    ~VirtualCard(); // removes the card
    VirtualCard(const VirtualCard&) = delete;
    VirtualCard& operator=(const VirtualCard&) = delete;

    // A card that speaks T=1 only: 3B 80 01 81.
    static Bytes defaultAtr();

    // Puts the card into the reader at port (connects to 127.0.0.1:port),
    // retrying for up to timeoutMs while the driver does not listen yet.
    bool insert(unsigned short port, int timeoutMs = 5000);
    // Takes the card out (closes the connection); the reader notices at its
    // next presence poll.
    void remove();
    bool inserted() const;

    void setAtr(Bytes atr);
    // The answer to every command (default 90 00), or a function of it.
    void setResponse(Bytes response);
    void setResponder(Responder responder);
    // Time the card takes before each answer to a command.
    void setAnswerDelay(int milliseconds);
    // A mute card stays in the reader and answers nothing at all. pcscd
    // (through vpcd) keeps reporting it present, and a command sent to it
    // waits until the card is removed; vpcd has no state for muteness.
    void setMute(bool mute);

    // The commands received so far, and how often the reader powered the
    // card up.
    std::vector<Bytes> commands() const;
    int powerUps() const;
    // Waits until the reader has powered the card up at least `count` times.
    bool waitForPowerUps(int count, int timeoutMs);

  private:
    void run(int socket);
    Bytes answer(const Bytes& command);
    bool sleepUnlessStopped(int milliseconds);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    Bytes atr_;
    Responder responder_;
    int answerDelay_ = 0;
    bool mute_ = false;
    std::vector<Bytes> commands_;
    int powerUps_ = 0;

    std::thread thread_;
    int socket_ = -1;
    int wake_[2] = {-1, -1}; // a pipe that ends the card's thread
    std::atomic<bool> stopping_{false};
};

} // namespace kit
