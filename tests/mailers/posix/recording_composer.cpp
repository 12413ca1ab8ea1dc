#include "recording_composer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

RecordingComposer::RecordingComposer(int exitStatus) {
    std::string pattern = (fs::temp_directory_path() / "mailers-test.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    binDir_ = root_ + "/bin";
    callsDir_ = root_ + "/calls";
    workDir_ = root_ + "/work";
    for (const std::string& dir : {binDir_, callsDir_, workDir_})
        fs::create_directory(dir);
    // Shell built-ins only: the test may leave /usr/bin off PATH.
    std::string script = "#!/bin/sh\n"
                         "n=0\n"
                         "while [ -e '" +
                         callsDir_ +
                         "'/call$(printf %03d $n) ]; do n=$((n + 1)); done\n"
                         "printf '%s\\0' \"$@\" > '" +
                         callsDir_ +
                         "'/call$(printf %03d $n)\n"
                         "exit " +
                         std::to_string(exitStatus) + "\n";
    writeFile(binDir_ + "/xdg-email", script);
    fs::permissions(binDir_ + "/xdg-email", fs::perms::owner_all);
}

RecordingComposer::~RecordingComposer() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::vector<std::vector<std::string>> RecordingComposer::calls() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(callsDir_))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::string>> result;
    for (const std::string& file : files) {
        std::string bytes = readFile(file);
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        result.push_back(args);
    }
    return result;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_)
        old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
