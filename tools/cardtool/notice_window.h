#pragma once
// A window that the card waits' notification threads can tell of a card:
// on Windows a message-only window pumped on this thread; elsewhere a window
// number registered with kvarselRegisterWindow. Create and wait on one
// thread.

// The message the tool asks the waits to send (WM_APP + 1).
const unsigned long kCardNoticeMessage = 0x8001;

struct CardNotice {
    unsigned long message;
    unsigned long wParam;
    long state; // the reader's event state
};

class NoticeWindow {
  public:
    NoticeWindow();
    ~NoticeWindow();
    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    // False when the window could not be made.
    bool ready() const;
    // The value to pass as the waits' window.
    unsigned long number() const;
    // Waits up to timeoutMs (0xFFFFFFFF: without limit) for the first
    // notice; false when none came.
    bool wait(unsigned long timeoutMs, CardNotice& notice);

  private:
    struct Impl;
    Impl* impl_;
};
