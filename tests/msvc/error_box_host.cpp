// A host in Visual C++ mode that shows one smart card error box:
//   error_box_host SHOW_ERRORS CODE_IN_HEX
// or prints a status's message from the library's table, as cardtool does:
//   error_box_host error --no-box CODE_IN_HEX
#include "Kvarsel/CSCAdm.h"
#include "host_start.h"
#include "smartcard/error_text.h"

#include <stdlib.h>
#include <string.h>

int hostMain(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "error") == 0 && strcmp(argv[2], "--no-box") == 0) {
        char message[kvarsel::kErrorMessageSize];
        kvarsel::formatSmartCardError(strtoul(argv[3], nullptr, 16), message);
        host::print("%s", message);
        return 0;
    }
    if (argc != 3)
        return 2;
    CSCAdm adm(atoi(argv[1]));
    adm.error(strtoul(argv[2], nullptr, 16));
    return 0;
}
