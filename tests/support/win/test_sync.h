#pragma once
// The Win32 side of test_sync.h: a critical section, a condition variable
// over it, and a joinable thread started with _beginthreadex. Only the tests
// use these; the condition variable needs Windows Vista (Wine has it).
#include <windows.h>
#include <process.h>

#include <chrono>
#include <functional>
#include <mutex>

// Declared by the system headers only for _WIN32_WINNT 0x0600 and later,
// while the kit builds for older releases.
extern "C" {
__declspec(dllimport) void WINAPI InitializeConditionVariable(PCONDITION_VARIABLE);
__declspec(dllimport) void WINAPI WakeAllConditionVariable(PCONDITION_VARIABLE);
__declspec(dllimport) BOOL WINAPI
    SleepConditionVariableCS(PCONDITION_VARIABLE, PCRITICAL_SECTION, DWORD);
}

namespace kit_sync {

class mutex {
  public:
    mutex() { InitializeCriticalSection(&section_); }
    ~mutex() { DeleteCriticalSection(&section_); }
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;
    void lock() { EnterCriticalSection(&section_); }
    bool try_lock() { return TryEnterCriticalSection(&section_) != 0; }
    void unlock() { LeaveCriticalSection(&section_); }
    CRITICAL_SECTION* native_handle() { return &section_; }

  private:
    CRITICAL_SECTION section_;
};

class condition_variable {
  public:
    condition_variable() { InitializeConditionVariable(&variable_); }
    condition_variable(const condition_variable&) = delete;
    condition_variable& operator=(const condition_variable&) = delete;
    void notify_all() { WakeAllConditionVariable(&variable_); }
    void notify_one() { WakeAllConditionVariable(&variable_); }

    void wait(std::unique_lock<mutex>& lock) { sleep(lock, INFINITE); }
    template <class Predicate> void wait(std::unique_lock<mutex>& lock, Predicate ready) {
        while (!ready())
            sleep(lock, INFINITE);
    }
    // Waits up to the duration (a wake-up may end it sooner); true when
    // woken. (The standard one returns std::cv_status, which this C++
    // library lacks as well; the tests do not use the result.)
    template <class Rep, class Period>
    bool wait_for(std::unique_lock<mutex>& lock, const std::chrono::duration<Rep, Period>& span) {
        return sleep(lock, milliseconds(span));
    }
    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<mutex>& lock, const std::chrono::duration<Rep, Period>& span,
                  Predicate ready) {
        const auto deadline = std::chrono::steady_clock::now() + span;
        while (!ready()) {
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return ready();
            sleep(lock, milliseconds(deadline - now));
        }
        return true;
    }

  private:
    template <class Duration> static DWORD milliseconds(const Duration& span) {
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(span).count();
        return ms <= 0 ? 0 : ms >= 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(ms);
    }
    bool sleep(std::unique_lock<mutex>& lock, DWORD ms) {
        return SleepConditionVariableCS(&variable_, lock.mutex()->native_handle(), ms) != 0;
    }
    CONDITION_VARIABLE variable_;
};

class thread {
  public:
    thread() = default;
    template <class Function> explicit thread(Function body) {
        auto* start = new std::function<void()>(std::move(body));
        handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run, start, 0, nullptr));
        if (!handle_)
            delete start;
    }
    thread(thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    thread& operator=(thread&& other) noexcept {
        if (this != &other) {
            if (handle_)
                CloseHandle(handle_);
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;
    // A thread never joined is left running and its handle closed.
    ~thread() {
        if (handle_)
            CloseHandle(handle_);
    }
    bool joinable() const { return handle_ != nullptr; }
    void join() {
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }
    void detach() {
        CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    static unsigned __stdcall run(void* start) {
        auto* body = static_cast<std::function<void()>*>(start);
        (*body)();
        delete body;
        return 0;
    }
    HANDLE handle_ = nullptr;
};

} // namespace kit_sync
