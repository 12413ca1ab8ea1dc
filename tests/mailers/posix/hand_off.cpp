#include "hand_off.h"

#include "mailers/mail_handoff.h"

#include <gtest/gtest.h>

#include <thread>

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

std::vector<HandOffOutcome> handOffEachAtOnce(const std::vector<std::string>& paths) {
    std::vector<HandOffOutcome> outcomes(paths.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < paths.size(); ++i)
        threads.emplace_back([&, i] {
            mailers::MailClientBinding binding = {};
            MapiFileDesc record = {};
            record.lpszPathName = const_cast<char*>(paths[i].c_str());
            outcomes[i] = {mailers::bindMailClient(&binding), 1, ""};
            if (outcomes[i].bind == 0)
                outcomes[i].handOff =
                    mailers::handOffMessage(&binding, "Emne", "Linje\n", &record, 1);
        });
    for (std::thread& t : threads)
        t.join();
    return outcomes;
}
