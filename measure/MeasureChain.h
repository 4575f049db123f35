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
    // (AddToList, UpdateList). An item without a list window joins without rows. Called on the
    // list's own thread: the rows are written while the items' lock is held.
    int AddWithList(CMeasureBase* item, HWND list);
    // A deep copy of the item with an id of its own and no rows, linked after the cursor.
    int InsertCopyAfter(const CMeasureBase& value) override;
    int InsertAfter(CMeasureBase* item) override;

    // The chain's operations, each under the items' lock (a pointer they return stays valid only
    // while the caller holds the lock itself).
    int RemoveAt();
    void RemoveAll();
    int FindById(int id);
    CMeasureBase* GetById(int id);
    int RemoveById(int id);
    int ToFirst();
    // The first item from the start of the chain that has a handle within `t` of (x, y) (HitTest),
    // among the items of `camera` (-1: of every camera); the cursor stays on it, else on the last
    // item. Null when nothing is hit.
    CMeasureBase* FindItemAt(double x, double y, double t, int camera);
    int ToLast();

    // Writes the items (MeasureExport.cpp): mode 1 tab-, 2 comma-separated UTF-16 lines of their
    // result rows, 3 their measurement records; always after a byte-order mark. `append` opens the
    // file for appending and ends the block with "_MES1200" and the u32 sum of what the items
    // wrote; else the file is created or emptied. Leaves the cursor on the last item. 0 when the
    // file cannot be opened or written whole (a partial block is cut off again, a partial new file
    // removed), else 1.
    int SaveToFile(const wchar_t* path, int mode, int append);

private:
    // Ids come from a counter, so they are distinct and never 0 (0 marks an item being drawn).
    int NextId();
    int m_nLastId = 0;
};
