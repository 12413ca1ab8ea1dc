#include "fake_message_box.h"

#include "fake_record.h"

#include "platform/message_box.h"

namespace {
fake::Recording<fake::Box> shown;
} // namespace

namespace fake {

std::vector<Box> boxes() {
    return shown.items();
}

void resetMessageBox() {
    shown.clear();
}

} // namespace fake

namespace platform {

void showErrorBox(const char* text, const char* caption) {
    shown.add({text, caption});
}

} // namespace platform
