#include "measure/MeasureChain.h"

int CMeasureChain::NextId() {
    for (;;) {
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
    if (!item) return 0;
    ToLast();
    item->m_nId = NextId();
    return InsertAfter(item);
}
