#pragma once
// GoogleTest's Notification (gtest-port.h) for the win32-thread-model MinGW
// compiler, whose C++ library lacks the std::mutex and
// std::condition_variable that GoogleTest builds it from: the same class
// over a Win32 manual-reset event. kit_find_gtest forces this header into
// every file that is built with GoogleTest and sets GTEST_HAS_NOTIFICATION_.
#if defined(__cplusplus)
#include <windows.h>

namespace testing {
namespace internal {

class Notification {
  public:
    Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

  private:
    HANDLE event_;
};

} // namespace internal
} // namespace testing
#endif
