// A host for the unload race, linked against libkvarsel alone so that the
// PC/SC library is really unmapped when Kvarsel lets it go. Object A opens
// the library; object B (a second object, or with "copy" a copy of A) waits
// for a card on another thread; A is destroyed, on the word "go" from
// standard input, while B's wait is under way. Prints each step and, once
// B's wait has returned, its status and whether the library is still mapped.
#include "Kvarsel/CSCAdm.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool pcscLibraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libpcsclite.so") != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const bool copy = argc > 1 && std::strcmp(argv[1], "copy") == 0;
    CSCAdm* opener = new CSCAdm(0);
    if (opener->open() != 0 || opener->resourceManagerConnect() != 0) {
        std::puts("no PC/SC context");
        return 2;
    }
    CSCAdm* waiter = copy ? new CSCAdm(*opener) : new CSCAdm(0);
    if (!copy && waiter->resourceManagerConnect() != 0) {
        std::puts("no second context");
        return 2;
    }
    int status = -1;
    std::thread thread([&] { status = waiter->waitForCard(30000, nullptr, 0); });
    std::printf("waiting\n");
    std::fflush(stdout);
    char word[16];
    if (!std::fgets(word, sizeof word, stdin))
        std::printf("no word on standard input\n");
    delete opener;
    std::printf("destroyed\n");
    std::fflush(stdout);
    thread.join();
    std::printf("status %08x\n", static_cast<unsigned>(status));
    std::printf("library %s\n", pcscLibraryMapped() ? "mapped" : "unmapped");
    std::fflush(stdout);
    delete waiter;
    return 0;
}
