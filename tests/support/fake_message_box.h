#pragma once
// A fake of platform/message_box.h: error boxes are recorded, not shown.
#include <string>
#include <vector>

namespace fake {

struct Box {
    std::string text, caption;
};
std::vector<Box> boxes();
void resetMessageBox();

} // namespace fake
