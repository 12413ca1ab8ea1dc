#pragma once
// A Windows test's hold on the winscard.dll double beside it: the test loads
// the double itself, so that its scenario and call record stay while
// Kvarsel loads and unloads it.
#include "winscard_double.h"

#include <set>
#include <string>
#include <vector>

namespace kit {

class WinscardDouble {
  public:
    WinscardDouble() : module_(LoadLibraryA("winscard.dll")) {}
    ~WinscardDouble() {
        if (module_)
            FreeLibrary(module_);
    }
    WinscardDouble(const WinscardDouble&) = delete;
    WinscardDouble& operator=(const WinscardDouble&) = delete;

    bool loaded() const { return module_ && function<KitScenarioFn>("kitScenario"); }
    void scenario(const char* text) { function<KitScenarioFn>("kitScenario")(text); }
    void stopService() { function<KitStopServiceFn>("kitStopService")(); }

    // The calls since the scenario was set, one line each.
    std::vector<std::string> calls() const {
        auto read = function<KitCallsFn>("kitCalls");
        std::string text(read(nullptr, 0), '\0');
        read(&text[0], static_cast<DWORD>(text.size()));
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // The double numbers contexts 1, 2, ... from the scenario on: true when
    // each one established has been released, once (for scenarios in which
    // SCardEstablishContext does not fail).
    bool contextsBalanced() const {
        unsigned long established = 0;
        std::multiset<unsigned long> released;
        for (const std::string& line : calls()) {
            if (line.compare(0, 22, "SCardEstablishContext ") == 0)
                ++established;
            else if (line.compare(0, 20, "SCardReleaseContext ") == 0)
                released.insert(std::stoul(line.substr(20)));
        }
        if (released.size() != established)
            return false;
        for (unsigned long context = 1; context <= established; ++context) {
            if (released.count(context) != 1)
                return false;
        }
        return true;
    }

  private:
    template <class Fn> Fn function(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module_;
};

} // namespace kit
