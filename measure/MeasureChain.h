// CMeasureChain: the chain of every measurement item of both cameras. Changes and walks hold the
// items' lock (MeasureItemsLock).
#pragma once
#include <windows.h>

#include "measure/MeasureBase.h"
#include "measure/TChain.h"

class CMeasureChain : public CTChain<CMeasureBase> {
public:
    // Appends the item after the last one with a new id; the chain owns it from then on. A null
    // item is ignored (0).
    int Add(CMeasureBase* item) override;
    // As Add; first, when `list` is a window, the item's rows go to the end of that list
    // (AddToList, UpdateList). An item without a list window joins without rows.
    int AddWithList(CMeasureBase* item, HWND list);
    // A deep copy of the item with an id of its own and no rows, linked after the cursor.
    int InsertCopyAfter(const CMeasureBase& value) override;

private:
    // Ids come from a counter, so they are distinct and never 0 (0 marks an item being drawn).
    int NextId();
    int m_nLastId = 0;
};
