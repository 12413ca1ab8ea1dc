#include "mailers/tessmar.h"

// The library's one export; tessmar.map keeps every other symbol local.
extern "C" __attribute__((visibility("default"))) int Tessmar(const char* path) {
    return mailers::mailLogFile(path);
}
