#pragma once
// The desktop's document store (org.freedesktop.portal.Documents on the
// session bus): files shared with one sandboxed application, read-only,
// which it then sees at the same path inside its sandbox as the user sees
// outside (under the store's mount point, a folder per file).
#include "outbox.h"

#include <chrono>
#include <string>
#include <vector>

namespace handoff {

// Each copy's path as the application sees it: the store's path when the
// store shares it, the copy's own path when the application can read that
// already. Empty when there is no store or it refuses any copy.
std::vector<std::string> shareWithApp(const std::vector<StagedFile>& files,
                                      const std::string& appId,
                                      std::chrono::steady_clock::time_point deadline);

} // namespace handoff
