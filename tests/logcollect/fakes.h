#pragma once
// Stand-ins for the registry and the program's own file name, linked in
// place of the platform's: each test sets what they report.
#include <optional>
#include <string>

struct FakeRegistry {
    bool keyExists = false;
    std::optional<std::string> path;         // "Path", stored bytes as given
    std::optional<std::string> defaultValue; // the key's default value
    bool pathReadFails = false;              // the size query of "Path" works, the read not
    std::string growAfterSizeQuery;          // appended to the value read at the next read
    bool sizeQueryReportsMaximum = false;    // the size query answers the largest size there is
    int opens = 0;
    int closes = 0;
    int defaultQueries = 0;
};
extern FakeRegistry fakeRegistry;

// What the program's file name query gives; nullopt fails it.
extern std::optional<std::string> fakeProgramFileName;
