#pragma once
// Fakes of the platform operations behind the card events: the wall clock,
// thread start, window messages and the error box. Each records what the
// library asked of it.
#include <cstdint>
#include <string>
#include <vector>

namespace fake {

// The readings that the clock gives next, in order; after the last one it
// repeats it.
void setClockReadings(std::vector<std::pair<std::int32_t, std::uint16_t>> readings);

// The next thread start fails (as when the system has no threads left).
void failNextThreadStart();
int threadsStarted();
// Waits (bounded) until n started threads have returned.
bool waitForThreadsEnded(int n);

struct Delivery {
    unsigned long window, message, wParam;
    long lParam;
};
std::vector<Delivery> deliveries();

struct Box {
    std::string text, caption;
};
std::vector<Box> boxes();

void resetPlatform();

} // namespace fake
