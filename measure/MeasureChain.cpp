/*
 * Wraps the generic item chain in the global item lock: each operation takes
 * ScopedMeasureItemsLock before delegating to CTChain. Adding also assigns a fresh id and can give
 * the item its result-list rows. Operations nest (AddWithList calls ToLast and InsertAfter,
 * RemoveById calls FindById and RemoveAt), and each takes the lock again, so the lock must allow
 * reentry on the same thread. Cursor-based calls such as RemoveAt act on the m_pCur left by the
 * search before them.
 */
#include "measure/MeasureChain.h"

#include "measure/MeasureItemsLock.h"

int CMeasureChain::NextId() {
    for (;;) {
        // Ids run from 1 to 0x7FFFFFFF and then wrap to 1, never to 0, since 0 marks an item that
        // is being drawn.
        m_nLastId = m_nLastId == 0x7FFFFFFF ? 1 : m_nLastId + 1;
        // After a wrap an id may still be in use; GetById would move the cursor, so walk by hand.
        CMeasureBase* p = m_pCur;
        while (p && p->m_pPrev) p = p->m_pPrev;
        bool used = false;
        for (; p && !used; p = p->m_pNext) used = p->m_nId == m_nLastId;
        if (!used) return m_nLastId;
    }
}

int CMeasureChain::Add(CMeasureBase* item) {
    return AddWithList(item, nullptr);
}

int CMeasureChain::AddWithList(CMeasureBase* item, HWND list) {
    if (!item) return 0;
    ScopedMeasureItemsLock lock;
    // With the cursor on the last item, InsertAfter appends the new item at the end of the chain.
    ToLast();
    item->m_nId = NextId();
    if (list && IsWindow(list)) {
        item->m_hList = list;
        item->AddToList();
        item->UpdateList();
    }
    return InsertAfter(item);
}

int CMeasureChain::InsertCopyAfter(const CMeasureBase& value) {
    ScopedMeasureItemsLock lock;
    CMeasureBase* copy = value.Clone();
    if (!copy) return 0;
    copy->m_pPrev = copy->m_pNext = nullptr;
    copy->m_nId = NextId();
    copy->m_hList = nullptr;  // the rows belong to the original
    return InsertAfter(copy);
}

int CMeasureChain::InsertAfter(CMeasureBase* item) {
    ScopedMeasureItemsLock lock;
    return CTChain::InsertAfter(item);
}

int CMeasureChain::RemoveAt() {
    ScopedMeasureItemsLock lock;
    return CTChain::RemoveAt();
}

void CMeasureChain::RemoveAll() {
    ScopedMeasureItemsLock lock;
    CTChain::RemoveAll();
}

int CMeasureChain::FindById(int id) {
    ScopedMeasureItemsLock lock;
    return CTChain::FindById(id);
}

CMeasureBase* CMeasureChain::GetById(int id) {
    ScopedMeasureItemsLock lock;
    return CTChain::GetById(id);
}

int CMeasureChain::RemoveById(int id) {
    ScopedMeasureItemsLock lock;
    // Removes the item the search left under the cursor; 0 when no item has that id.
    return FindById(id) ? RemoveAt() : 0;
}

int CMeasureChain::ToFirst() {
    ScopedMeasureItemsLock lock;
    return CTChain::ToFirst();
}

int CMeasureChain::ToLast() {
    ScopedMeasureItemsLock lock;
    return CTChain::ToLast();
}

CMeasureBase* CMeasureChain::FindItemAt(double x, double y, double t, int camera) {
    ScopedMeasureItemsLock lock;
    if (!ToFirst()) return nullptr;
    for (;;) {
        CMeasureBase* item = m_pCur;
        const bool known = item->m_nKind >= 0 && item->m_nKind < kMeasureKindCount;
        // Only items of a known kind on the given camera are hit-tested, or on any camera when
        // camera is -1. The first hit in chain order is returned and stays under the cursor.
        if (known && (camera == -1 || item->m_nCamera == camera) && item->HitTest(x, y, t)) return item;
        if (!item->m_pNext) return nullptr;
        m_pCur = item->m_pNext;
    }
}
