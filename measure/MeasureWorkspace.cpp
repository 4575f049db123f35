/*
 * Drives the life of measurement items. BeginItem puts a new item in m_pNew (mode 1),
 * CompleteNewItem or FinishNewItem then hand it to JoinNewItem, which moves it into m_chain with
 * or without list rows, and the delete, renumber and record-loading paths work on the chain and
 * its list rows. m_nMode, m_pNew and m_chain are read and changed under ScopedMeasureItemsLock by
 * each public operation. Only a mode 1 item is owned outside the chain; a mode 2 item is also in
 * the chain, so clearing m_pNew never frees it.
 */
#include "measure/MeasureWorkspace.h"

#include <algorithm>
#include <vector>

#include "image/DibImage.h"
#include "WideFormat.h"
#include "measure/MeasureItemsLock.h"
#include "measure/RecordBounds.h"
#include "measure/ResultList.h"

CMeasureWorkspace::~CMeasureWorkspace() {
    // An item being drawn is not in the chain yet; an edited one (mode 2) is, and the chain frees it.
    DiscardNewItem();
}

void CMeasureWorkspace::DiscardNewItem() {
    ScopedMeasureItemsLock lock;
    // Only a mode 1 item is deleted here; in mode 2 the pointer is dropped and the chain keeps the
    // item.
    if (m_nMode == 1 && m_pNew) m_pNew->DeleteItem();
    m_pNew = nullptr;
    m_nMode = 0;
}

// An unknown kind, or one with any other style source, takes m_proto.
const CMeasureBase& CMeasureWorkspace::StyleFor(int kind, const CMeasureBase& counterProto) const {
    const MeasureKindInfo* info = FindMeasureKind(kind);
    if (info && info->style == StyleSource::CrossProto) return m_protoCross;
    if (info && info->style == StyleSource::CounterProto) return counterProto;
    return m_proto;
}

int CMeasureWorkspace::BeginItem(int kind, int showXY, const CMeasureBase& counterProto) {
    ScopedMeasureItemsLock lock;
    const bool drawing = m_nMode == 1 && m_pNew;
    // -1 when nothing is being drawn, so no kind can match it and any kind proceeds.
    const int previousKind = drawing ? m_pNew->m_nKind : -1;
    if (drawing) DiscardNewItem();
    // Choosing the kind already being drawn toggles it off: drawing kind 5 and calling
    // BeginItem(5) discards it and returns 0 with mode 0.
    if (kind == previousKind) return 0;
    // Checked before creation, so a refused cross line leaves nothing to delete.
    if (kind == kKindCrossLine && !RoomForCrossLine()) return 0;
    CMeasureBase* item = CreateMeasureItem(kind, showXY);
    if (!item) return 0;
    item->CopyStyle(StyleFor(kind, counterProto));
    m_pNew = item;
    m_nMode = 1;
    return 1;
}

bool CMeasureWorkspace::RoomForCrossLine() const {
    ScopedMeasureItemsLock lock;
    // Walks back through m_pPrev to the head, then counts forward over the whole chain.
    const CMeasureBase* first = m_chain.m_pCur;  // found from the cursor, which stays where it is
    while (first && first->m_pPrev) first = first->m_pPrev;
    int count = 0;
    for (const CMeasureBase* item = first; item; item = item->m_pNext)
        if (item->m_nKind == kKindCrossLine && ++count >= dv::measure::kMaxCrossLines) return false;
    return true;
}

int CMeasureWorkspace::DeleteItemById(int id) {
    ScopedMeasureItemsLock lock;
    CMeasureBase* item = m_chain.GetById(id);
    if (!item) return 0;
    // m_pNew is cleared first so it cannot point at an item the chain is about to free.
    if (m_pNew == item) {  // no one edits an item that is going
        m_pNew = nullptr;
        m_nMode = 0;
    }
    const int kept = item->RemoveFromList();
    // Only these two kinds can survive losing rows; a nonzero RemoveFromList result for any other
    // kind still deletes the item.
    if (kept && (item->m_nKind == kKindLengthVertical || item->m_nKind == kKindLengthContLine)) return 2;
    return m_chain.RemoveById(id);
}

int CMeasureWorkspace::DeleteListRows(HWND list, bool all) {
    ScopedMeasureItemsLock lock;
    if (all) {
        // Every item goes, the drawing and counting items too; the list is emptied, and so is the
        // counter list, whose rows name counting items.
        const int deleted = m_chain.m_nCount;
        // A mode 1 item is not in the chain, so it stays pending; only an edited item must be let
        // go.
        if (m_nMode == 2) {  // the item being edited is one of them
            m_pNew = nullptr;
            m_nMode = 0;
        }
        m_chain.RemoveAll();
        dv::measure::DeleteAllListRows(list);
        EmptyCounterList();
        return deleted;
    }
    std::vector<int> ids;  // the items of the selected rows, each once, in list order
    const int rows = dv::measure::ListRowCount(list);
    for (int r = 0; r < rows; ++r) {
        if (!dv::measure::IsListRowSelected(list, r)) continue;
        const int id = dv::measure::ListRowParam(list, r);
        // An item can have several rows (a line's X and Y rows), so its id is kept once; later
        // rows of the same item are skipped.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    int deleted = 0;
    for (int id : ids) {
        CMeasureBase* item = m_chain.GetById(id);
        // Items gone meanwhile, or whose rows live in another list, are skipped.
        if (!item || item->m_hList != list) continue;
        // Read while the rows still exist, before DeleteItemById takes them away through
        // RemoveFromList.
        item->ReadListSelection();
        // Items that kept their remaining points (result 2) are not counted as deleted.
        if (DeleteItemById(id) == 1) ++deleted;
    }
    RenumberList(list);
    return deleted;
}

void CMeasureWorkspace::EmptyCounterList() {
    if (m_hCounterList) dv::measure::DeleteAllListRows(m_hCounterList);
}

void CMeasureWorkspace::RenumberList(HWND list) {
    ScopedMeasureItemsLock lock;
    const int rows = dv::measure::ListRowCount(list);
    wchar_t text[16];
    for (int r = 0; r < rows;) {
        CMeasureBase* item = m_chain.GetById(dv::measure::ListRowParam(list, r));
        // Renumber reports how many rows the item holds; std::max keeps the step at least 1, and a
        // row without an item counts as one. Example: an item with three rows at r = 2 gets 3, 4,
        // 5 and r moves to 5.
        const int count = item ? std::max(item->Renumber(r + 1), 1) : 1;
        // The bound on rows keeps an item reporting more rows than remain from writing past the
        // end.
        for (int k = 0; k < count && r + k < rows; ++k) {
            dv::FormatWide(text, L"%d", r + k + 1);
            dv::measure::SetListText(list, r + k, dv::measure::kColumnNumber, text);
        }
        r += count;
    }
}

int CMeasureWorkspace::InitItemFromRecord(CMeasureBase* item, const void* payload, size_t length, HWND list) {
    if (!item) return 0;
    ScopedMeasureItemsLock lock;
    // The item passed in is owned here: on every refusal it is deleted and 0 returned.
    if (item->m_nKind == kKindCrossLine && !RoomForCrossLine()) {
        item->DeleteItem();
        return 0;
    }
    item->CopyStyle(m_proto);
    // Besides the style, the item takes m_proto's units per pixel before its record is read.
    item->m_dUnitX = m_proto.m_dUnitX;
    item->m_dUnitY = m_proto.m_dUnitY;
    if (!item->LoadFromRecord(payload, length)) {
        item->DeleteItem();
        return 0;
    }
    return list ? m_chain.AddWithList(item, list) : m_chain.Add(item);
}

void CMeasureWorkspace::JoinNewItem(bool finished, int showXY, HWND counterList, const CDibImage* frame) {
    // Callers hold the lock and have checked m_pNew; m_pNew is cleared before the item goes into
    // the chain.
    CMeasureBase* item = m_pNew;
    const MeasureKindInfo* info = FindMeasureKind(item->m_nKind);
    m_pNew = nullptr;
    m_nMode = 0;
    // Kinds without rows, and unknown kinds, join the chain without being computed.
    if (!info || info->list == RowList::NoList) {
        m_chain.Add(item);
    } else if (!finished) {
        item->Calculate(frame);
        m_chain.AddWithList(item, m_hResultList);
    } else {
        // Joined first: with its id the item computes with the points it has, none following the mouse.
        m_chain.AddWithList(item, info->list == RowList::CounterList ? counterList : m_hResultList);
        item->Calculate(frame);
    }
    // Only a completed line (not a finished one) is followed by a fresh line in mode 1; otherwise
    // the mode stays 0.
    if (!finished && item->m_nKind == kKindLengthLine) {  // lines are drawn one after the other
        CMeasureBase* next = CreateMeasureItem(kKindLengthLine, showXY);
        if (next) {
            next->CopyStyle(m_proto);
            m_pNew = next;
            m_nMode = 1;
        }
    }
}

int CMeasureWorkspace::CompleteNewItem(int showXY, const CDibImage* frame) {
    ScopedMeasureItemsLock lock;
    if (m_nMode != 1 || !m_pNew) return 0;
    JoinNewItem(false, showXY, nullptr, frame);
    return 1;
}

int CMeasureWorkspace::FinishNewItem(HWND counterList, const CDibImage* frame) {
    ScopedMeasureItemsLock lock;
    if (m_nMode != 1 || !m_pNew) return 0;
    const MeasureKindInfo* info = FindMeasureKind(m_pNew->m_nKind);
    // Kinds with no finishing rule ignore the action and stay in mode 1.
    if (!info || info->finish == FinishRule::Nothing) return 0;
    if (info->finish == FinishRule::Discard) {
        DiscardNewItem();
        return 0;
    }
    // Too few points: nothing changes and the item keeps following the mouse.
    if (m_pNew->m_nPoints < info->finishMin) return 0;
    // Counts the point under the mouse as placed, so the item keeps it.
    if (info->finishFixesPoint) ++m_pNew->m_nPoints;
    // showXY is unused here, since a finished item never starts a follow-on line.
    JoinNewItem(true, 0, counterList, frame);
    return 1;
}
