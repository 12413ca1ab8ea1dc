#include "platform/program_file.h"

#include <windows.h>

namespace platform {

unsigned long programFileName(char* buffer, unsigned long room) {
    return GetModuleFileNameA(nullptr, buffer, room);
}

} // namespace platform
