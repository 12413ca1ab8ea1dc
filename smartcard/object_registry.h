#pragma once
// The module's one table keyed by CSCAdm object, with one lock: for each
// object the library opens it took (pcsc_binding.cpp gives them back when
// the object goes) and the context it established (resource_manager.cpp).
//
// Contexts: CSCAdm::resourceManagerConnect notes the one it established,
// and a further connect by the same object releases that context once the
// new one is established. A context released meanwhile through Kvarsel (by
// a copy's disconnect, say) is off the table, so a value that the platform
// may have handed out again is never released a second time.
//
// Plain data with constant initialisation only, never destroyed.
#include "platform/pcsc.h"

namespace kvarsel {

// Counts one more open for object; false, with nothing changed, when there
// is no room.
bool countOpenOf(const void* object);
// Notes that object established context, replacing what was noted for it.
// When there is no room nothing is noted (the context is then never
// released on the object's behalf).
void noteContextOf(const void* object, SCARDCONTEXT context);
// Takes object's context note off the table; true when it named context.
bool takeContextOf(const void* object, SCARDCONTEXT context);
// The context was released: no object's note names it any more.
void forgetContext(SCARDCONTEXT context);
// The object is gone (a new one may come to the same address): its row
// goes, and the number of opens it had counted is returned.
unsigned long forgetObject(const void* object);

} // namespace kvarsel
