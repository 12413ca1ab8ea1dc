#pragma once
// What both PC/SC doubles are built on, the in-memory fake (fake_pcsc.h)
// and the winscard.dll double (winscard_double/): the record of calls, one
// line each (the entry point's name, then its arguments), the failures
// scripted by entry-point name, and one reset of both.
//
// An entry point that a double gives no behaviour of its own is made from
// its platform type by Recorded: it records its call with every argument
// and answers its scripted failure or success. An entry point added to
// platform/pcsc_entry_points.h is therefore callable, recorded and
// scriptable in both doubles at once.
#include "platform/pcsc.h"

#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace pcsc_double {

// " 5" for a number, " Reader A" for input text, " null" or " set" for any
// other pointer.
template <class T> std::string describe(T value) {
    if constexpr (std::is_same_v<T, const char*>)
        return value ? " " + std::string(value) : std::string(" null");
    else if constexpr (std::is_pointer_v<T>)
        return value ? " set" : " null";
    else
        return " " + std::to_string(static_cast<unsigned long>(value));
}

// The entry points' pcsc-lite names, on every platform (no Windows "A").
inline constexpr const char* pcscLiteNames[platform::pcsc::slotCount] = {
#define KIT_PCSC_DOUBLE_NAME(member, windowsName, pcscLiteName) #pcscLiteName,
    KIT_PCSC_ENTRY_POINTS(KIT_PCSC_DOUBLE_NAME)
#undef KIT_PCSC_DOUBLE_NAME
};

template <class... Args> std::string describeAll(Args... args) {
    return (std::string() + ... + describe(args));
}

// A double's record and script; the double guards it with its own lock.
struct Record {
    // The names the lines begin with: the platform's, or pcscLiteNames for
    // lines that read the same on every platform.
    const char* const* lineNames = platform::pcsc::entryPointNames;
    // One line per entry-point call, e.g. "SCardConnect 4096 Reader A 2 3".
    std::vector<std::string> calls;
    // An entry point's status instead of its work, by its name on this
    // platform (platform::pcsc::entryPointNames).
    std::map<std::string, LONG> failures;

    // Records a call of slot (arguments: " "-led, as describe gives them)
    // and returns its scripted status, SCARD_S_SUCCESS when none.
    LONG call(platform::pcsc::Slot slot, const std::string& arguments) {
        calls.push_back(lineNames[slot] + arguments);
        return scripted(slot);
    }
    LONG scripted(platform::pcsc::Slot slot) const {
        auto failure = failures.find(platform::pcsc::entryPointNames[slot]);
        return failure == failures.end() ? SCARD_S_SUCCESS : failure->second;
    }
    // Scripts the entry point named name to answer status (SCARD_S_SUCCESS:
    // to work again).
    void fail(const std::string& name, LONG status) {
        if (status == SCARD_S_SUCCESS)
            failures.erase(name);
        else
            failures[name] = status;
    }
    void reset() {
        calls.clear();
        failures.clear();
    }
};

// Recorded<Double, slot>::call: the entry point of slot with its platform
// type, which hands its call to Double::recordCall(slot, arguments) (the
// double takes its lock there) and returns what that returns.
template <class Double, platform::pcsc::Slot slot,
          class Fn = typename platform::pcsc::EntryPoint<slot>::Fn>
struct Recorded;
template <class Double, platform::pcsc::Slot slot, class... Args>
struct Recorded<Double, slot, LONG(KIT_PCSC_CALL*)(Args...)> {
    static LONG KIT_PCSC_CALL call(Args... args) {
        return Double::recordCall(slot, describeAll(args...));
    }
};

} // namespace pcsc_double
