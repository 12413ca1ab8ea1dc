// On Windows: a message-only window; SendMessageA from the notification
// thread is handled while this thread pumps in wait().
#include "notice_window.h"

#include <windows.h>

struct NoticeWindow::Impl {
    HWND window = nullptr;
    bool received = false;
    CardNotice notice{};

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto self = reinterpret_cast<Impl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == kCardNoticeMessage) {
            if (!self->received)
                self->notice = CardNotice{message, static_cast<unsigned long>(wParam),
                                          static_cast<long>(lParam)};
            self->received = true;
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

NoticeWindow::NoticeWindow() : impl_(new Impl) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Impl::procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "CardtoolNotice";
    RegisterClassA(&windowClass);
    impl_->window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, windowClass.hInstance, nullptr);
    if (impl_->window)
        SetWindowLongPtrA(impl_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_));
}

NoticeWindow::~NoticeWindow() {
    // A notice sent later finds no window and is dropped.
    if (impl_->window)
        DestroyWindow(impl_->window);
    delete impl_;
}

bool NoticeWindow::ready() const {
    return impl_->window != nullptr;
}

unsigned long NoticeWindow::number() const {
    return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(impl_->window));
}

bool NoticeWindow::wait(unsigned long timeoutMs, CardNotice& notice) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (impl_->received) {
            notice = impl_->notice;
            return true;
        }
        DWORD spent = GetTickCount() - start;
        if (timeoutMs != INFINITE && spent >= timeoutMs)
            return false;
        DWORD slice = timeoutMs == INFINITE ? INFINITE : timeoutMs - spent;
        // Wakes for a message sent from another thread, too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT);
    }
}
