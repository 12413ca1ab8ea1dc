#pragma once
// A fake of platform/notify.h: window messages are recorded, not sent; no
// receiver can be registered.
#include <vector>

namespace fake {

struct Delivery {
    unsigned long window, message, wParam;
    long lParam;
};
std::vector<Delivery> deliveries();
void resetNotify();

} // namespace fake
