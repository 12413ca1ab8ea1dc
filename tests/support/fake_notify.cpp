#include "fake_notify.h"

#include "fake_record.h"

#include "platform/notify.h"

namespace {
fake::Recording<fake::Delivery> delivered;
} // namespace

namespace fake {

std::vector<Delivery> deliveries() {
    return delivered.items();
}

void resetNotify() {
    delivered.clear();
}

} // namespace fake

namespace platform {

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam) {
    delivered.add({window, message, wParam, lParam});
}

int registerWindowReceiver(unsigned long, WindowReceiver, void*) {
    return -1;
}
void unregisterWindowReceiver(unsigned long) {}

} // namespace platform
