#include "mailers/orvendel.h"

#include <windows.h>

// A windowed program without a window: no console comes up, and nothing of
// the start-up arguments or the command line is looked at.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return mailers::runOrvendel();
}
