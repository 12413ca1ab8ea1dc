#pragma once
// One hand-off through the mailers' own steps, as the deliverables make it.
#include <string>
#include <vector>

struct HandOffOutcome {
    int bind;           // bindMailClient's status
    int handOff;        // handOffMessage's (1 when bind failed and it did not run)
    std::string errors; // what went to standard error meanwhile
};

// Binds the client and hands it subject "Emne", body "Linje\n" and the files.
HandOffOutcome handOffFiles(const std::vector<std::string>& paths);

// The same for each file at once, one thread each (standard error is not
// captured; errors stay empty).
std::vector<HandOffOutcome> handOffEachAtOnce(const std::vector<std::string>& paths);
