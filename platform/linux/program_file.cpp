#include "platform/program_file.h"

#include <unistd.h>

namespace platform {

// Linux names the running executable in /proc/self/exe.
unsigned long programFileName(char* buffer, unsigned long room) {
    if (room == 0) {
        return 0;
    }
    ssize_t length = readlink("/proc/self/exe", buffer, room);
    if (length <= 0) {
        return 0;
    }
    if (static_cast<unsigned long>(length) >= room) {
        return room; // cut: readlink does not terminate
    }
    buffer[length] = '\0';
    return static_cast<unsigned long>(length);
}

} // namespace platform
