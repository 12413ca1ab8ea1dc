// A host as the application is one: loads Tessmar.dll by name, resolves
// Tessmar and calls it once per argument ("-null" passes a null path),
// printing each result and how the stack pointer moved across the call.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int callWithOneArgument(void* function, const void* argument, int* stackDelta);

int main(int argc, char** argv) {
    HMODULE library = LoadLibraryA("Tessmar.dll");
    if (!library) {
        std::printf("Tessmar.dll not loaded\n");
        return 2;
    }
    void* tessmar = reinterpret_cast<void*>(GetProcAddress(library, "Tessmar"));
    if (!tessmar) {
        std::printf("Tessmar not exported\n");
        return 3;
    }
    for (int i = 1; i < argc; ++i) {
        const char* path = std::strcmp(argv[i], "-null") == 0 ? nullptr : argv[i];
        int stackDelta = 1;
        int result = callWithOneArgument(tessmar, path, &stackDelta);
        // Written as bytes: the tests read plain line feeds.
        std::string line =
            "Tessmar=" + std::to_string(result) + " stack=" + std::to_string(stackDelta) + "\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                  &written, nullptr);
    }
    FreeLibrary(library);
    return 0;
}
