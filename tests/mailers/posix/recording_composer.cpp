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
                         callsDir_ + "'/call$(printf %03d $n)\n";
    if (exitStatus == 0) // reads each file it attaches, as a client would
        script += "prev=\n"
                  "for a in \"$@\"; do\n"
                  "    [ \"$prev\" != --attach ] || : < \"$a\"\n"
                  "    prev=$a\n"
                  "done\n";
    script += "exit " + std::to_string(exitStatus) + "\n";
    writeFile(binDir_ + "/xdg-email", script);
    fs::permissions(binDir_ + "/xdg-email", fs::perms::owner_all);
    writeFile(binDir_ + "/xdg-mime", "#!/bin/sh\necho kit-recorder.desktop\n");
    fs::permissions(binDir_ + "/xdg-mime", fs::perms::owner_all);
    writeFile(binDir_ + "/kit-recorder", "#!/bin/sh\nexit 0\n");
    fs::permissions(binDir_ + "/kit-recorder", fs::perms::owner_all);
    fs::create_directories(root_ + "/share/applications");
    writeFile(root_ + "/share/applications/kit-recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=kit-recorder %u\n");
    env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", (root_ + "/share").c_str()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", (root_ + "/none").c_str()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_CACHE_HOME", cacheDir().c_str()));
    // No session bus (and so no email portal) but a test's own.
    env_.push_back(std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS",
                                               ("unix:path=" + root_ + "/no-bus").c_str()));
}

RecordingComposer::~RecordingComposer() {
    env_.clear();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::vector<std::string> RecordingComposer::attachedPaths() const {
    std::vector<std::string> files, paths;
    for (const auto& entry : fs::directory_iterator(callsDir_))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::string bytes = readFile(file);
        std::string previous;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
            std::string arg = bytes.substr(start, end - start);
            if (previous == "--attach")
                paths.push_back(arg);
            previous = arg;
        }
    }
    return paths;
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
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i - 1] == "--attach" && args[i].rfind(cacheDir() + "/", 0) == 0)
                args[i] = staged(args[i]);
        }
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

std::string staged(const std::string& name, const std::string& content) {
    return "staged(" + name + ", " + content + ")";
}

std::string staged(const std::string& path) {
    return staged(fs::path(path).filename().string(), readFile(path));
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
