#include "fake_message_box.h"

#include "platform/message_box.h"

#include "test_sync.h"

namespace {
kit_sync::mutex lock;
std::vector<fake::Box> shown;
} // namespace

namespace fake {

std::vector<Box> boxes() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    return shown;
}

void resetMessageBox() {
    std::lock_guard<kit_sync::mutex> guard(lock);
    shown.clear();
}

} // namespace fake

namespace platform {

void showErrorBox(const char* text, const char* caption) {
    std::lock_guard<kit_sync::mutex> guard(lock);
    shown.push_back({text, caption});
}

} // namespace platform
