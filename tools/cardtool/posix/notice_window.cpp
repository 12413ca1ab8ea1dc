// Without windows: a window number of the tool's own, registered with
// Kvarsel, whose receiver hands the notice to the waiting thread.
#include "notice_window.h"

#include "Kvarsel/CSCAdm.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct NoticeWindow::Impl {
    static const unsigned long number = 1;
    std::mutex lock;
    std::condition_variable arrived;
    bool received = false;
    bool registered = false;
    CardNotice notice{};

    static void receive(unsigned long, unsigned long message, unsigned long wParam, long lParam,
                        void* user) {
        Impl& self = *static_cast<Impl*>(user);
        std::lock_guard<std::mutex> guard(self.lock);
        if (!self.received)
            self.notice = CardNotice{message, wParam, lParam};
        self.received = true;
        self.arrived.notify_all();
    }
};

NoticeWindow::NoticeWindow() : impl_(new Impl) {
    impl_->registered = kvarselRegisterWindow(Impl::number, Impl::receive, impl_) == 0;
}

NoticeWindow::~NoticeWindow() {
    // After this no delivery runs, so the receiver's data can go.
    if (impl_->registered)
        kvarselUnregisterWindow(Impl::number);
    delete impl_;
}

bool NoticeWindow::ready() const {
    return impl_->registered;
}

unsigned long NoticeWindow::number() const {
    return Impl::number;
}

bool NoticeWindow::wait(unsigned long timeoutMs, CardNotice& notice) {
    std::unique_lock<std::mutex> guard(impl_->lock);
    auto received = [&] { return impl_->received; };
    if (timeoutMs == 0xFFFFFFFFUL)
        impl_->arrived.wait(guard, received);
    else if (!impl_->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), received))
        return false;
    notice = impl_->notice;
    return true;
}
