#pragma once
// cardtool's subcommands. Each takes the words after its name and returns
// the program's exit status; new subcommands join the table in main.cpp.
#include <string>
#include <vector>

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const Args& args);
};

int listReadersCommand(const Args& args);
int statusCommand(const Args& args);
int sendCommand(const Args& args);
int sessionCommand(const Args& args);
int waitCommand(const Args& args);
int notifyCommand(const Args& args);
int timeCommand(const Args& args);
int errorCommand(const Args& args);
