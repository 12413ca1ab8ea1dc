// Compiled, never run: Kvarsel/CSCAdm.h as Visual C++ hosts of every era
// compile it (Visual C++ 6 in C++98, a current one with /std:c++latest
// /W4 /WX), the object's size and the time stamp's, and every form of new.
#include "Kvarsel/CSCAdm.h"

typedef char timeStampIs12Bytes[sizeof(KvarselTimeStamp) == 12 ? 1 : -1];
typedef char objectIs48Bytes[sizeof(CSCAdm) == 48 ? 1 : -1];

extern const std::nothrow_t& nothrowTag;

void everyForm(void* buffer) {
    delete new CSCAdm;
    delete[] new CSCAdm[2];
    delete new (nothrowTag) CSCAdm(0);
    delete[] new (nothrowTag) CSCAdm[2];
    delete new (__FILE__, __LINE__) CSCAdm(1);
    delete[] new (__FILE__, __LINE__) CSCAdm[2];
    CSCAdm* placed = new (buffer) CSCAdm;
    placed->~CSCAdm();
}
