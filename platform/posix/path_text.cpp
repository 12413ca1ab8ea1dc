#include "platform/path_text.h"

#include <cstring>

// Paths here are single-byte text with '/' between components.
namespace platform {

const char* lastPathSeparator(const char* text) {
    return std::strrchr(text, kPathSeparator);
}

bool isLeadByte(char) {
    return false;
}

unsigned upperDoubleByte(char lead, char trail) {
    return static_cast<unsigned>(static_cast<unsigned char>(lead)) << 8 |
           static_cast<unsigned char>(trail);
}

} // namespace platform
