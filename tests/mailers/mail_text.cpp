// Prints one of the mailers' texts from their table, for tests written in
// shell or Python: notice, caption, install-log-subject, log-file-subject.
#include "mailers/report_text.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    struct Text {
        const char* name;
        const char* text;
    } texts[] = {
        {"notice", mailers::kNoMailClientText},
        {"caption", mailers::kNoMailClientCaption},
        {"install-log-subject", mailers::kInstallLogSubject},
        {"log-file-subject", mailers::kLogFileSubject},
    };
    for (const Text& t : texts)
        if (argc == 2 && std::strcmp(argv[1], t.name) == 0) {
            std::fputs(t.text, stdout);
            return 0;
        }
    std::fputs("usage: mailers_text notice|caption|install-log-subject|log-file-subject\n", stderr);
    return 2;
}
