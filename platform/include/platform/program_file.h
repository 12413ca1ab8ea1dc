#pragma once
// The full file name of the running program.
namespace platform {

// Writes the program's full file name into buffer (room bytes). Returns
// the number of characters written; a result of room means the name was
// cut and may be unterminated, 0 means failure.
unsigned long programFileName(char* buffer, unsigned long room);

} // namespace platform
