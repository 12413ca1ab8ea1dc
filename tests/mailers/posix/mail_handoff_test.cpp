// The hand-off to a mailto: handler the mailers do not know, through the
// desktop's xdg-email: what reaches it, and the notice when there is none.
#include "expected_body.h"
#include "mailers/mail_handoff.h"
#include "recording_composer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Args = std::vector<std::string>;

class MailHandoff : public ::testing::Test {
  protected:
    RecordingComposer composer;
    ScopedEnv path{"PATH", (composer.binDir() + ":/usr/bin:/bin").c_str()};
    // Without a desktop the failure notice goes to standard error.
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};

    std::string makeFile(const std::string& name) {
        std::string file = composer.workDir() + "/" + name;
        writeFile(file, "log\n");
        return file;
    }

    void send(const char* subject, const char* body, std::vector<MapiFileDesc> files) {
        mailers::MailClientBinding binding = {};
        ASSERT_EQ(mailers::bindMailClient(&binding), 0);
        EXPECT_EQ(mailers::handOffMessage(&binding, subject, body,
                                          files.empty() ? nullptr : files.data(),
                                          static_cast<int>(files.size())),
                  0);
        EXPECT_EQ(binding.client, nullptr) << "the client stays bound after the hand-off";
    }
};

MapiFileDesc attachment(const char* path) {
    MapiFileDesc file = {};
    file.nPosition = 0xFFFFFFFF;
    file.lpszPathName = const_cast<char*>(path);
    return file;
}

// Quotes, percent signs, commas, backslashes and Windows-1252 letters in
// the texts arrive as UTF-8, unchanged otherwise; a file with blanks in its
// name arrives whole, as a staged copy of the same name and bytes.
TEST_F(MailHandoff, TextsAndPathsArriveIntact) {
    std::string spaced = makeFile("Java log 1.log");
    send("R\xE6pport \"%s\" 100% 'ok'",
         "Linje \xE5n, med \\n og %d\nLinje to: \xD8ystein \x80 \x93sitat\x94\n",
         {attachment(spaced.c_str())});
    ASSERT_EQ(composer.calls().size(), 1u);
    EXPECT_EQ(composer.calls()[0],
              (Args{"--utf8", "--subject", "R\xC3\xA6pport \"%s\" 100% 'ok'", "--body",
                    "Linje \xC3\xA5n, med \\n og %d\nLinje to: \xC3\x98ystein \xE2\x82\xAC "
                    "\xE2\x80\x9Csitat\xE2\x80\x9D\n",
                    "--attach", staged(spaced)}));
}

// xdg-email gives up the whole message for one missing file, and resolves
// relative paths against its own directory: missing or unreadable
// attachments are left out (the composer still comes up, as on Windows)
// and relative ones are found from the caller's directory.
TEST_F(MailHandoff, AttachmentsAreStagedAndMissingOnesLeftOut) {
    std::string first = makeFile("CardReader.log");
    std::string relative = makeFile("Java.log");
    std::filesystem::create_directory(composer.workDir() + "/adir");
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(composer.workDir());
    send("Emne", "Tekst\n",
         {attachment(first.c_str()), attachment("missing.log"), attachment("Java.log"),
          attachment(""), attachment(nullptr), attachment("adir")});
    std::filesystem::current_path(cwd);
    ASSERT_EQ(composer.calls().size(), 1u);
    EXPECT_EQ(composer.calls()[0], (Args{"--utf8", "--subject", "Emne", "--body", "Tekst\n",
                                         "--attach", staged(first), "--attach", staged(relative)}));
}

// A count of 0 sends no attachment records, whatever the list pointer; empty
// texts are left out (xdg-email refuses an empty --subject or --body).
TEST_F(MailHandoff, NoAttachmentsAndEmptyTexts) {
    std::string file = makeFile("Java.log");
    MapiFileDesc unused = attachment(file.c_str());
    mailers::MailClientBinding binding = {};
    ASSERT_EQ(mailers::bindMailClient(&binding), 0);
    EXPECT_EQ(mailers::handOffMessage(&binding, "", "", &unused, 0), 0);
    ASSERT_EQ(composer.calls().size(), 1u);
    EXPECT_EQ(composer.calls()[0], Args{"--utf8"});
}

// A composer that answers with a failure (xdg-email's 3: no client it can
// start) did not take the message: the notice and -1. Each hand-off binds
// anew.
TEST(MailHandoffFailingComposer, IsNoClientAndRebinds) {
    RecordingComposer composer(3);
    ScopedEnv path("PATH", composer.binDir().c_str());
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    for (int i = 0; i < 2; ++i) {
        mailers::MailClientBinding binding = {};
        ASSERT_EQ(mailers::bindMailClient(&binding), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(mailers::handOffMessage(&binding, "Emne", "Tekst\n", nullptr, 0), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), noMailClientNotice());
        EXPECT_EQ(binding.client, nullptr);
    }
    EXPECT_EQ(composer.calls().size(), 2u);
}

TEST(MailHandoffWithoutComposer, ShowsTheNoticeAndFails) {
    RecordingComposer composer; // its directory is not on PATH
    ScopedEnv path("PATH", composer.workDir().c_str());
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    mailers::MailClientBinding binding = {};
    testing::internal::CaptureStderr();
    int status = mailers::bindMailClient(&binding);
    std::string notice = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, -1);
    EXPECT_EQ(binding.client, nullptr);
    EXPECT_EQ(notice, noMailClientNotice());
}

} // namespace
