#pragma once
// The methods take unsigned long counts and states by pointer; the
// platform takes DWORD*. DWORD is unsigned long with pcsc-lite and on
// Windows but 32 bits elsewhere (macOS), where the caller's pointer would
// not convert: such a value crosses the boundary through a DWORD of its
// own, copied in before the call and back after it.
#include "platform/pcsc.h"

namespace kvarsel {

class DwordCopy {
  public:
    // A null pointer stays null: the platform then writes nothing there.
    explicit DwordCopy(unsigned long* caller)
        : caller(caller), word(caller ? static_cast<DWORD>(*caller) : 0) {}
    DwordCopy(const DwordCopy&) = delete;
    DwordCopy& operator=(const DwordCopy&) = delete;
    ~DwordCopy() { copyBack(); }

    DWORD* pointer() { return caller ? &word : nullptr; }
    // Gives the caller what the platform wrote (the destructor does too).
    void copyBack() {
        if (caller)
            *caller = word;
    }

  private:
    unsigned long* caller;
    DWORD word;
};

} // namespace kvarsel
