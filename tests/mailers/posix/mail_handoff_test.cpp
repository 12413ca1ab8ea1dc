// The hand-off through the desktop's composer: what reaches xdg-email, and
// the notice when there is none.
#include "mail_handoff.h"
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
        MailClientBinding binding = {};
        ASSERT_EQ(bindMailClient(&binding), 0);
        handOffMessage(&binding, subject, body, files.empty() ? nullptr : files.data(),
                       static_cast<int>(files.size()));
        EXPECT_EQ(binding.library, nullptr) << "the library stays bound after the hand-off";
    }
};

MapiFileDesc attachment(const char* path) {
    MapiFileDesc file = {};
    file.nPosition = 0xFFFFFFFF;
    file.lpszPathName = const_cast<char*>(path);
    return file;
}

// Quotes, percent signs, commas, backslashes and Windows-1252 letters in
// the texts arrive as UTF-8, unchanged otherwise; paths with blanks arrive
// whole.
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
                    "--attach", spaced}));
}

// xdg-email gives up the whole message for one missing file, and resolves
// relative paths against its own directory: missing or unreadable
// attachments are left out (the composer still comes up, as on Windows)
// and relative ones made absolute.
TEST_F(MailHandoff, AttachmentsAreAbsoluteAndMissingOnesLeftOut) {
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
                                         "--attach", first, "--attach", relative}));
}

// A count of 0 sends no attachment records, whatever the list pointer; empty
// texts are left out (xdg-email refuses an empty --subject or --body).
TEST_F(MailHandoff, NoAttachmentsAndEmptyTexts) {
    std::string file = makeFile("Java.log");
    MapiFileDesc unused = attachment(file.c_str());
    MailClientBinding binding = {};
    ASSERT_EQ(bindMailClient(&binding), 0);
    handOffMessage(&binding, "", "", &unused, 0);
    ASSERT_EQ(composer.calls().size(), 1u);
    EXPECT_EQ(composer.calls()[0], Args{"--utf8"});
}

// The composer's failure is not examined; each hand-off binds anew.
TEST(MailHandoffFailingComposer, CountsAsHandedOffAndRebinds) {
    RecordingComposer composer(3);
    ScopedEnv path("PATH", composer.binDir().c_str());
    for (int i = 0; i < 2; ++i) {
        MailClientBinding binding = {};
        ASSERT_EQ(bindMailClient(&binding), 0);
        handOffMessage(&binding, "Emne", "Tekst\n", nullptr, 0);
    }
    EXPECT_EQ(composer.calls().size(), 2u);
}

TEST(MailHandoffWithoutComposer, ShowsTheNoticeAndFails) {
    RecordingComposer composer; // its directory is not on PATH
    ScopedEnv path("PATH", composer.workDir().c_str());
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    MailClientBinding binding = {};
    testing::internal::CaptureStderr();
    int status = bindMailClient(&binding);
    std::string notice = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, -1);
    EXPECT_EQ(binding.library, nullptr);
    EXPECT_EQ(binding.send, nullptr);
    EXPECT_EQ(notice, "[Error] Finner ikke e-postprogram\n");
}

} // namespace
