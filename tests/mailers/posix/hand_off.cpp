#include "hand_off.h"

#include "mailers/mail_handoff.h"

#include <gtest/gtest.h>

HandOffOutcome handOffFiles(const std::vector<std::string>& paths) {
    std::vector<MapiFileDesc> records(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        records[i].nPosition = 0xFFFFFFFF;
        records[i].lpszPathName = const_cast<char*>(paths[i].c_str());
    }
    testing::internal::CaptureStderr();
    mailers::MailClientBinding binding = {};
    HandOffOutcome outcome = {mailers::bindMailClient(&binding), 1, ""};
    if (outcome.bind == 0)
        outcome.handOff = mailers::handOffMessage(&binding, "Emne", "Linje\n", records.data(),
                                                  static_cast<int>(records.size()));
    outcome.errors = testing::internal::GetCapturedStderr();
    return outcome;
}
