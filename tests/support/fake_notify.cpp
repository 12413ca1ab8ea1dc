#include "fake_notify.h"

#include "platform/notify.h"

#include "test_sync.h"

namespace {
kit_sync::mutex lock;
std::vector<fake::Delivery> delivered;
} // namespace

namespace fake {

std::vector<Delivery> deliveries() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    return delivered;
}

void resetNotify() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    delivered.clear();
}

} // namespace fake

namespace platform {

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    delivered.push_back({window, message, wParam, lParam});
}

int registerWindowReceiver(unsigned long, WindowReceiver, void*) {
    return -1;
}
void unregisterWindowReceiver(unsigned long) {}

} // namespace platform
