// A host built against an installed Kvarsel: binds PC/SC, establishes a
// context and lists the readers.
#include <Kvarsel/CSCAdm.h>

#include <cstdio>

int main() {
    CSCAdm session;
    if (session.open() != 0) {
        std::printf("open failed\n");
        return 1;
    }
    unsigned long status = session.resourceManagerConnect();
    char* readers = nullptr;
    unsigned long length = 0;
    if (status == 0)
        status = session.listReaders(&readers, &length);
    std::printf("context and reader list: 0x%08lX, %lu characters\n", status, length);
    session.resourceManagerDisconnect();
    return status == 0 && length > 1 ? 0 : 1;
}
