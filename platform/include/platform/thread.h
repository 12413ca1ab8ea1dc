#pragma once
// Starting a detached thread: nobody joins it, and the platform reclaims
// its resources when the entry function returns.

namespace platform {

using ThreadEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread with the default stack size.
// Returns -1 when no thread started (entry will then never run). Otherwise
// a value naming the thread: on Windows the C runtime's thread handle (the
// runtime closes it when the thread ends), elsewhere a positive serial
// number.
long startDetachedThread(ThreadEntry entry, void* argument);

} // namespace platform
