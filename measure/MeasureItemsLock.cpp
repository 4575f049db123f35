#include "measure/MeasureItemsLock.h"

CRITICAL_SECTION& MeasureItemsLock() {
    // Made on first use, so that items touched while other statics start up find it ready.
    struct Lock {
        CRITICAL_SECTION cs;
        Lock() { InitializeCriticalSection(&cs); }
        ~Lock() { DeleteCriticalSection(&cs); }
    };
    static Lock lock;
    return lock.cs;
}
