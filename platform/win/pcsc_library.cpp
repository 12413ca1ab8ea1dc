// Declared in platform/pcsc.h, which this file does not include: it needs
// the PC/SC headers, and this name does not.
namespace platform::pcsc {

extern const char libraryName[];

// Found by the ordinary search order: the program's folder first, then the
// system's.
const char libraryName[] = "winscard.dll";

} // namespace platform::pcsc
