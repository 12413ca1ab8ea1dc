#pragma once
// Reading a file's version-information block (the resource that names the
// file's version and the languages it was built for).
namespace platform {

// The size in bytes of the file's version information, 0 when it has none
// or cannot be read. *handle receives a value for versionInfoRead.
unsigned long versionInfoSize(const char* path, unsigned long* handle);
// Reads the version information into block (size bytes); true on success.
bool versionInfoRead(const char* path, unsigned long handle, unsigned long size, void* block);
// Finds the value name (e.g. "\\VarFileInfo\\Translation") in a block read
// by versionInfoRead: *value points into the block, *length is in bytes.
bool versionInfoQuery(const void* block, const char* name, const void** value,
                      unsigned int* length);

} // namespace platform
