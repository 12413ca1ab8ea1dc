#pragma once
// Which object established the context it holds: CSCAdm::resourceManagerConnect
// notes it, and a further connect by the same object releases that context
// once the new one is established. A context released meanwhile through
// Kvarsel (by a copy's disconnect, say) is off the list, so a value that the
// platform may have handed out again is never released a second time.
#include "platform/pcsc.h"

namespace kvarsel {

// Notes that object established context, replacing what was noted for it.
// When there is no room nothing is noted (the context is then never
// released on the object's behalf).
void noteContextOf(const void* object, SCARDCONTEXT context);
// Takes object's note off the list; true when it named context.
bool takeContextOf(const void* object, SCARDCONTEXT context);
// The context was released: no object's note names it any more.
void forgetContext(SCARDCONTEXT context);
// The object is gone (a new one may come to the same address).
void forgetObject(const void* object);

} // namespace kvarsel
