#pragma once
// Start-up and reporting for test hosts built in Visual C++ mode without any
// C or C++ runtime start-up (as a host with start-up code of its own is):
// host_start.cpp is the process entry, splits the command line at spaces
// and calls hostMain; what a host prints goes to standard output.
int __cdecl hostMain(int argc, char** argv);

namespace host {

// printf-style line to standard output (user32.dll's wvsprintfA: %d, %ld,
// %s and the like, at most 1024 characters; no C runtime).
void __cdecl print(const char* format, ...);

// Records one check: prints "ok: what" or "FAILED: what (file:line)".
bool __cdecl check(bool passed, const char* what, const char* file, int line);
// The number of failed checks so far.
int __cdecl failures();

} // namespace host

#define HOST_CHECK(condition) host::check((condition), #condition, __FILE__, __LINE__)
