// The one lock of the measurement chain and its items. The user-interface thread holds it around
// every change (creating, completing, editing, deleting and loading items, the drawing mode and
// the item being drawn); every display thread holds it while it walks the chain or draws an item.
// It is a critical section, so a holder may take it again.
#pragma once
#include <windows.h>

#include "view/ScopedCriticalSection.h"

CRITICAL_SECTION& MeasureItemsLock();

// Holds the items' lock for a scope.
class ScopedMeasureItemsLock : public ScopedCriticalSection {
public:
    ScopedMeasureItemsLock() : ScopedCriticalSection(MeasureItemsLock()) {}
};
