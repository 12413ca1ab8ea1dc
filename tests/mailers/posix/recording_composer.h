#pragma once
// A stand-in for the desktop's xdg-email that records the argument vector
// of each call (one file per call, arguments NUL-separated), placed in a
// fresh directory that the test puts first on PATH, with what makes it the
// route of the desktop's mailto: handler: an xdg-mime that names a desktop
// entry of a client the mailers do not know ("kit-recorder"), that entry
// (found through XDG_DATA_HOME, which it sets for its lifetime) and the
// client's program. Staged attachments go under its own XDG_CACHE_HOME.
#include <memory>
#include <string>
#include <vector>

class ScopedEnv;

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
    // Each call's arguments (without the program name), in call order; an
    // attachment staged for the client reads as staged(name, content).
    std::vector<std::vector<std::string>> calls() const;
    // The paths given with --attach in every call, in call order, as given.
    std::vector<std::string> attachedPaths() const;
    // Where the mailers stage attachments.
    std::string cacheDir() const { return root_ + "/cache"; }

  private:
    std::vector<std::unique_ptr<ScopedEnv>> env_;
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
// How calls() shows an attachment staged for the client: its name, then its bytes.
std::string staged(const std::string& name, const std::string& content);
// The same for a file of the test's own, by its path.
std::string staged(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
