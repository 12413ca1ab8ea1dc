#include "fake_program_file.h"

#include "platform/program_file.h"

#include <cstring>

namespace fake {

std::optional<std::string>& programFileName() {
    static std::optional<std::string> name;
    return name;
}

} // namespace fake

namespace platform {

unsigned long programFileName(char* buffer, unsigned long room) {
    const std::optional<std::string>& name = fake::programFileName();
    if (!name) {
        return 0;
    }
    std::size_t length = name->size();
    if (length >= room) {
        std::memcpy(buffer, name->data(), room);
        return room; // cut, like the real query
    }
    std::memcpy(buffer, name->c_str(), length + 1);
    return static_cast<unsigned long>(length);
}

} // namespace platform
