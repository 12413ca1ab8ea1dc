#pragma once
// Whether an open directory lies on one of the kernel's virtual file
// systems (proc, sysfs and the like), told by the file system's type: the
// directory listing never walks those. Each system whose kernel has such
// file systems answers in its own folder (linux/kernel_file_system.cpp).
namespace platform {

bool onKernelFileSystem(int fd);

} // namespace platform
