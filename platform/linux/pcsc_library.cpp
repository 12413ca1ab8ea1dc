// Declared in platform/pcsc.h, which this file does not include: it needs
// the PC/SC headers, and this name does not.
namespace platform::pcsc {

extern const char libraryName[];

// pcsc-lite's client library, by its run-time name (its soname).
const char libraryName[] = "libpcsclite.so.1";

} // namespace platform::pcsc
