#include "double_calls.h"

#include "winscard_double.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace host {

namespace {
// The last call record read (a static: a frame this large would need the
// C runtime's stack probe).
char text_[65536];
} // namespace

WinscardDouble::WinscardDouble() : module_(LoadLibraryA("winscard.dll")) {}

WinscardDouble::~WinscardDouble() {
    if (module_)
        FreeLibrary(module_);
}

bool WinscardDouble::loaded() const {
    return module_ && GetProcAddress(module_, "kitScenario");
}

void WinscardDouble::scenario(const char* text) {
    reinterpret_cast<KitScenarioFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "kitScenario")))(text);
}

void WinscardDouble::stopService() {
    reinterpret_cast<KitStopServiceFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "kitStopService")))();
}

const char* WinscardDouble::calls() {
    auto read =
        reinterpret_cast<KitCallsFn>(reinterpret_cast<void*>(GetProcAddress(module_, "kitCalls")));
    read(text_, sizeof text_);
    return text_;
}

bool WinscardDouble::called(const char* line) {
    const char* text = calls();
    size_t length = strlen(line);
    for (const char* at = text; (at = strstr(at, line)) != nullptr; ++at) {
        if ((at == text || at[-1] == '\n') && at[length] == '\n')
            return true;
    }
    return false;
}

int WinscardDouble::count(const char* prefix) {
    const char* text = calls();
    size_t length = strlen(prefix);
    int found = 0;
    for (const char* line = text; *line;) {
        found += strncmp(line, prefix, length) == 0;
        const char* end = strchr(line, '\n');
        if (!end)
            break;
        line = end + 1;
    }
    return found;
}

bool WinscardDouble::contextsBalanced() {
    int established = count("SCardEstablishContext ");
    for (int context = 1; context <= established; ++context) {
        char line[64];
        _snprintf(line, sizeof line, "SCardReleaseContext %d", context);
        line[sizeof line - 1] = '\0';
        if (!called(line))
            return false;
    }
    return count("SCardReleaseContext ") == established;
}

} // namespace host
