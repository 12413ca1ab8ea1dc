#include "mailers/orvendel.h"

// Arguments are not looked at. -1 leaves the process with status 255.
int main() {
    return mailers::runOrvendel();
}
