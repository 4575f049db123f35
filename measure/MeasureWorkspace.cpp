#include "measure/MeasureWorkspace.h"

#include "measure/MeasureItemsLock.h"

CMeasureWorkspace::~CMeasureWorkspace() {
    // An item being drawn is not in the chain yet; an edited one (mode 2) is, and the chain frees it.
    DiscardNewItem();
}

void CMeasureWorkspace::DiscardNewItem() {
    ScopedMeasureItemsLock lock;
    if (m_nMode == 1 && m_pNew) m_pNew->DeleteItem();
    m_pNew = nullptr;
    m_nMode = 0;
}

const CMeasureBase& CMeasureWorkspace::StyleFor(int kind, const CMeasureBase& counterProto) const {
    const MeasureKindInfo* info = FindMeasureKind(kind);
    if (info && info->style == StyleSource::CrossProto) return m_protoCross;
    if (info && info->style == StyleSource::CounterProto) return counterProto;
    return m_proto;
}

int CMeasureWorkspace::BeginItem(int kind, int showXY, const CMeasureBase& counterProto) {
    ScopedMeasureItemsLock lock;
    const bool drawing = m_nMode == 1 && m_pNew;
    const int previousKind = drawing ? m_pNew->m_nKind : -1;
    if (drawing) DiscardNewItem();
    if (kind == previousKind) return 0;
    CMeasureBase* item = CreateMeasureItem(kind, showXY);
    if (!item) return 0;
    item->CopyStyle(StyleFor(kind, counterProto));
    m_pNew = item;
    m_nMode = 1;
    return 1;
}

int CMeasureWorkspace::DeleteItemById(int id) {
    ScopedMeasureItemsLock lock;
    CMeasureBase* item = m_chain.GetById(id);
    if (!item) return 0;
    if (m_pNew == item) {  // no one edits an item that is going
        m_pNew = nullptr;
        m_nMode = 0;
    }
    const int kept = item->RemoveFromList();
    if (kept && (item->m_nKind == kKindLengthVertical || item->m_nKind == kKindLengthContLine)) return 2;
    return m_chain.RemoveById(id);
}

int CMeasureWorkspace::InitItemFromRecord(CMeasureBase* item, const void* payload, size_t length, HWND list) {
    if (!item) return 0;
    ScopedMeasureItemsLock lock;
    item->CopyStyle(m_proto);
    item->m_dUnitX = m_proto.m_dUnitX;
    item->m_dUnitY = m_proto.m_dUnitY;
    if (!item->LoadFromRecord(payload, length)) {
        item->DeleteItem();
        return 0;
    }
    return list ? m_chain.AddWithList(item, list) : m_chain.Add(item);
}
