// A host in Visual C++ mode that shows one smart card error box:
//   error_box_host SHOW_ERRORS CODE_IN_HEX
#include "Kvarsel/CSCAdm.h"
#include "host_start.h"

#include <stdlib.h>

int hostMain(int argc, char** argv) {
    if (argc != 3)
        return 2;
    CSCAdm adm(atoi(argv[1]));
    adm.error(strtoul(argv[2], nullptr, 16));
    return 0;
}
