#pragma once
// What the Windows tests of the mailers share: a fresh work folder per test
// beside the test program, copies of the deliverables and doubles, running
// a program with the mail record's file in its environment, and the
// Vardelin.exe App Paths entry.
#include <string>
#include <vector>

// Folders of the build, as Windows paths.
std::string testDir();    // this test program's folder
std::string binDir();     // the deliverables
std::string doublesDir(); // doubles\record\MAPI32.DLL, doubles\noentry\MAPI32.DLL

// A fresh, empty folder under testDir()\work, removed afterwards.
class WorkFolder {
  public:
    explicit WorkFolder(const std::string& name);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

void makeDirs(const std::string& path);
void copyInto(const std::string& file, const std::string& folder);
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path); // empty when missing
bool fileExists(const std::string& path);

struct RunResult {
    unsigned long exitCode;
    std::string output; // standard output
};
// Runs the command line in folder with KIT_MAPI_RECORD=record added to the
// environment; waits at most a minute.
RunResult runWithRecord(const std::string& commandLine, const std::string& folder,
                        const std::string& record);

// The App Paths key of the host application: removed, or set with the
// given values (name empty for the default value).
void removeAppPath();
void setAppPath(const std::vector<std::pair<std::string, std::string>>& values);

std::string hex(const std::string& bytes);
// What the recording double writes for one MAPISendMail call.
std::string sendRecord(const std::string& subject, const std::string& body,
                       const std::vector<std::string>& paths);
