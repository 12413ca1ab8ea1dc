// The error notice where there are no windows: each dialog tool on PATH in
// turn until one shows it (exits 0), else standard error. The tools here are
// stand-ins that record their name and end as the case says.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Tool {
    const char* name;
    const char* end; // the script's last command: "exit N" or a self-kill
};

struct Case {
    const char* what;
    bool display;
    std::vector<Tool> tools;
    const char* ran; // the tools that ran, in order
    bool onStandardError;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class MessageBox : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kit-message-box-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        if (const char* display = std::getenv("DISPLAY"))
            savedDisplay = display;
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        if (savedDisplay.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", savedDisplay.c_str(), 1);
        for (const char* name : {"zenity", "kdialog", "xmessage", "ran", "stderr"})
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }

    void addTool(const Tool& tool) {
        std::string path = dir + "/" + tool.name;
        std::ofstream script(path);
        script << "#!/bin/sh\necho -n '" << tool.name << " ' >> '" << dir << "/ran'\n"
               << tool.end << "\n";
        script.close();
        chmod(path.c_str(), 0755);
    }

    // Shows the notice with standard error going to a file; returns it.
    std::string showCapturingStandardError() {
        std::fflush(stderr);
        int saved = dup(2);
        int file = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
        platform::showErrorBox("Kortet svarer ikke (\xE6\xF8\xE5)", "Smart card error");
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        return readFile(dir + "/stderr");
    }

    std::string dir, savedPath, savedDisplay;
};

TEST_P(MessageBox, FallsThroughToTheNextWayUntilOneShowsIt) {
    const Case& c = GetParam();
    for (const Tool& tool : c.tools)
        addTool(tool);
    setenv("PATH", dir.c_str(), 1);
    if (c.display)
        setenv("DISPLAY", ":97", 1);
    else
        unsetenv("DISPLAY");
    std::string errors = showCapturingStandardError();
    EXPECT_EQ(readFile(dir + "/ran"), c.ran);
    EXPECT_EQ(errors, c.onStandardError
                          ? "[Smart card error] Kortet svarer ikke (\xC3\xA6\xC3\xB8\xC3\xA5)\n"
                          : "");
}

const char* const kExit0 = "exit 0";
const char* const kExit1 = "exit 1";
const char* const kDies = "kill -9 $$";

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBox,
    ::testing::Values(
        Case{
            "FirstToolShowsIt", true, {{"zenity", kExit0}, {"xmessage", kExit0}}, "zenity ", false},
        Case{"FirstFailsSecondShowsIt",
             true,
             {{"zenity", kExit1}, {"kdialog", kExit0}, {"xmessage", kExit0}},
             "zenity kdialog ",
             false},
        Case{"AllFail",
             true,
             {{"zenity", kExit1}, {"kdialog", "exit 2"}, {"xmessage", kExit1}},
             "zenity kdialog xmessage ",
             true},
        Case{"OnlyXmessageAndItCannotReachTheDisplay",
             true,
             {{"xmessage", kExit1}},
             "xmessage ",
             true},
        Case{"ToolDies",
             true,
             {{"kdialog", kDies}, {"xmessage", kExit0}},
             "kdialog xmessage ",
             false},
        Case{"NoToolAtAll", true, {}, "", true},
        Case{"NoDisplay", false, {{"zenity", kExit0}}, "", true}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.what; });

} // namespace
