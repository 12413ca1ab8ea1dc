#pragma once
// Descriptors for children of a process that may have other threads, in
// the way each system does it best (linux/descriptors.cpp): everything here
// is safe between fork and exec (async-signal-safe).

namespace platform {

// A pipe whose two ends are closed on exec from the start: 0, else -1.
int makePipe(int fds[2]);

// Closes every descriptor from first up.
void closeDescriptorsFrom(int first);
// The same without close_range (kernels before 5.9): each descriptor the
// process's listing shows, else every number up to the hard limit.
void closeListedDescriptorsFrom(int first);

} // namespace platform
