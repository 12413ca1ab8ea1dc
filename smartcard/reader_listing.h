#pragma once
// The two-step reader listing behind CSCAdm::listReaders, shared with the
// card waits, which must know whether the platform's listing failed: the
// method's result is then the release's status, 0 when the release went
// well, and a wait that took that for a listing would go on with (and
// release again) a context that is already given back.
#include "Kvarsel/CSCAdm.h"

namespace kvarsel {

// CSCAdm::listReaders on the given context. listingStatus receives the
// status of the platform's listing call that failed (the context has then
// been released), or 0 when no listing call failed.
unsigned long listReadersOn(SCARDCONTEXT context, char** readers, unsigned long* length,
                            unsigned long& listingStatus);

} // namespace kvarsel
