#pragma once
// A fake of platform/thread.h: thread start that can be made to fail, and
// a count of the started threads that have returned.
namespace fake {

// The next thread start fails (as when the system has no threads left).
void failNextThreadStart();
int threadsStarted();
// Waits (bounded) until n started threads have returned.
bool waitForThreadsEnded(int n);
// Joins the threads that have ended and zeroes the counts.
void resetThreads();

} // namespace fake
