#pragma once
// What a route asks of the hand-off around its command line: how the staged
// copies are named, and which exit statuses of its command mean that the
// client holds the message (a launcher that passes the message to a running
// instance may answer with a status of its own).
#include "outbox.h"

#include <vector>

namespace handoff {

struct RouteNeeds {
    NamePolicy names = kPlainNames;
    std::vector<int> handedOver = {0};
    // Takes files that sit each in a folder of its own (as the desktop's
    // document store shares them with a sandboxed client).
    bool filesApart = true;
};

// The hand-over limit: how long a started client is given to take the
// message (kHandOverWaitMs unless a test has set another).
int handOverWaitMs();
void setHandOverWaitMs(int ms);

} // namespace handoff
