// A host that shows one smart card error box, as an application would:
//   error_box_host SHOW_ERRORS CODE_IN_HEX
#include "Kvarsel/CSCAdm.h"

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    CSCAdm adm(std::atoi(argv[1]));
    adm.error(std::strtoul(argv[2], nullptr, 16));
    return 0;
}
