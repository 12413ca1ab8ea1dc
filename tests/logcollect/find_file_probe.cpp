// Searches one tree for one name and prints the result: lets a test run the
// Windows search over trees that only the host can make (links).
#include "logcollect/find_file.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: find_file_probe DIRECTORY NAME\n");
        return 2;
    }
    char result[260] = "(untouched)";
    int found = logcollect::findFileInTree(argv[1], argv[2], result);
    std::printf("%d %s\n", found, result);
    return 0;
}
