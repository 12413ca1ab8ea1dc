#pragma once
// The winscard.dll double beside the test, held loaded by the test so that
// its scenario and call record stay while Kvarsel loads and unloads it
// (see tests/support/winscard_double/winscard_double.h), without the C++
// library.
#include <windows.h>

namespace host {

class WinscardDouble {
  public:
    WinscardDouble();
    ~WinscardDouble();
    WinscardDouble(const WinscardDouble&) = delete;
    WinscardDouble& operator=(const WinscardDouble&) = delete;

    bool loaded() const;
    void scenario(const char* text);
    void stopService();
    // The calls since the scenario, one a line, each ending in '\n'; the
    // text stays valid until the next call of calls().
    const char* calls();
    // True when the call record holds this line.
    bool called(const char* line);
    // The lines that begin with prefix.
    int count(const char* prefix);
    // Every context established since the scenario released once (contexts
    // are numbered 1, 2, ...).
    bool contextsBalanced();

  private:
    HMODULE module_;
};

} // namespace host
