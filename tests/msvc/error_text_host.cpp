// Prints a status's message from the library's own table, as cardtool does
// on the MinGW build (the error box test's expected texts):
//   error_text_host error --no-box CODE_IN_HEX
//   error_text_host error --caption
#include "host_start.h"
#include "smartcard/error_text.h"

#include <stdlib.h>
#include <string.h>

int hostMain(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "error") == 0 && strcmp(argv[2], "--caption") == 0) {
        host::print("%s", kvarsel::kErrorCaption);
        return 0;
    }
    if (argc != 4 || strcmp(argv[1], "error") != 0 || strcmp(argv[2], "--no-box") != 0)
        return 2;
    char message[kvarsel::kErrorMessageSize];
    kvarsel::formatSmartCardError(strtoul(argv[3], nullptr, 16), message);
    host::print("%s", message);
    return 0;
}
