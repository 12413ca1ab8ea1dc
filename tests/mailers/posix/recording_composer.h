#pragma once
// A stand-in for the desktop's xdg-email that records the argument vector
// of each call (one file per call, arguments NUL-separated), placed in a
// fresh directory that the test puts first on PATH.
#include <string>
#include <vector>

class RecordingComposer {
  public:
    // exitStatus: what the composer answers, as a failing client would.
    explicit RecordingComposer(int exitStatus = 0);
    ~RecordingComposer();
    RecordingComposer(const RecordingComposer&) = delete;
    RecordingComposer& operator=(const RecordingComposer&) = delete;

    // The directory holding xdg-email, for PATH.
    const std::string& binDir() const { return binDir_; }
    // A scratch directory for the test's own files, removed with the rest.
    const std::string& workDir() const { return workDir_; }
    // Each call's arguments (without the program name), in call order.
    std::vector<std::vector<std::string>> calls() const;

  private:
    std::string root_;
    std::string binDir_;
    std::string callsDir_;
    std::string workDir_;
};

// Sets an environment variable for the test's lifetime, then restores it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value); // value null: unset
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::string old_;
    bool had_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
