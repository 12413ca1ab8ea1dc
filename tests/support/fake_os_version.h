#pragma once
// A scripted version record for the tests, linked in place of the
// platform's query.
#include "platform/os_version.h"

struct FakeOsVersion {
    bool succeeds = true;
    platform::OsVersion record{};
};

FakeOsVersion& fakeOsVersion();
