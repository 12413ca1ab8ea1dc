#pragma once
// Locks, condition variables and threads for the tests, as kit_sync::mutex,
// kit_sync::condition_variable and kit_sync::thread (used with
// std::lock_guard and std::unique_lock). The Windows build uses the
// win32-thread-model MinGW compiler, whose C++ library has no std::mutex,
// std::condition_variable or std::thread; there these are small Win32
// classes with the members the tests use (win/test_sync.h). Elsewhere they
// are the standard ones.
#include <chrono>
#include <mutex>

#if defined(_WIN32)
#include "win/test_sync.h"
#else
#include <condition_variable>
#include <thread>
namespace kit_sync {
using std::condition_variable;
using std::mutex;
using std::thread;
} // namespace kit_sync
#endif
