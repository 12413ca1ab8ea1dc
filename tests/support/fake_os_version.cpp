#include "fake_os_version.h"

FakeOsVersion& fakeOsVersion() {
    static FakeOsVersion fake;
    return fake;
}

namespace platform {

// A failed query still hands back the scripted record, so a caller that
// used it anyway would show.
bool queryOsVersion(OsVersion* version) {
    *version = fakeOsVersion().record;
    return fakeOsVersion().succeeds;
}

} // namespace platform
