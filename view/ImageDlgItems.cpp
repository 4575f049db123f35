// Placing, finishing and deleting measurement items with the mouse and the Delete key. The item
// being drawn or edited and the chain change under the items' lock, so a display thread never
// draws an item while it changes or leaves the chain.
#include "view/ImageDlg.h"

#include <cwchar>

#include "WideFormat.h"
#include "app/AppMessages.h"
#include "camera/CameraUnit.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureItemsLock.h"
#include "measure/TextDlg.h"
#include "mfc/Controls.h"

namespace {

constexpr double kItemTolerance = 10.0;
constexpr int kModeDrawing = 1;
constexpr int kModeEditing = 2;

}  // namespace

int CImageDlg::AddItemPoint(double x, double y) {
    CMeasureWorkspace& ws = App().Workspace();
    CMeasureBase* item = nullptr;
    {
        ScopedMeasureItemsLock lock;
        item = ws.m_pNew;
        if (ws.m_nMode == kModeEditing && item && item->m_nKind == kKindText) {
            // Edited texts are offered in the popup below.
        } else if (ws.m_nMode != kModeDrawing || !item) {
            return 0;
        }
    }
    if (ws.m_nMode == kModeEditing) return EditTextItem(item);

    const int kind = item->m_nKind;
    bool complete = false;
    {
        ScopedMeasureItemsLock lock;
        item->m_nCamera = m_nCamera;
        const int n = item->m_nPoints;
        if (n < 0 || !item->m_points.EnsureIndex(n)) return 0;
        item->m_points[n] = {x, y};
        item->m_nPoints = n + 1;
        if (kind == kKindScale && item->m_nPoints == 2 && item->m_points.EnsureIndex(2)) {
            const DPOINT a = item->m_points[0], b = item->m_points[1];
            item->m_points[2] = {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
        }
        const MeasureKindInfo* info = FindMeasureKind(kind);
        complete = info && info->completeAt != kOpenEnded && item->m_nPoints >= info->completeAt;
    }
    if (complete && kind == kKindText) {
        // The popup runs on a copy of the text, so no lock is held while it is open.
        CDrawText typed;
        const INT_PTR result = RunTextPopup(typed, this);
        ScopedMeasureItemsLock lock;
        if (ws.m_pNew != item) return 1;  // dropped meanwhile (another label chosen)
        if (result == IDOK && typed.m_szText[0]) {
            dv::FormatWide(static_cast<CDrawText*>(item)->m_szText, L"%s", typed.m_szText);
            ws.CompleteNewItem(App().ShowXYAtStart(), &DisplayImage());
        } else {
            ws.DiscardNewItem();
        }
    } else if (complete) {
        ws.CompleteNewItem(App().ShowXYAtStart(), &DisplayImage());
    }
    if (ws.m_nMode == kModeDrawing) {
        // The click comes without a move when the mouse has not moved: the point after it (or the
        // first point of the line that follows a completed one) starts under the mouse, not at the
        // origin.
        PlaceFollowingPoint(x, y);
    } else if (complete) {
        // The completion ended the drawing: the panel's label of the kind is lit no longer.
        PostToMain(WM_APP_INVALIDATE);
    }
    RedrawAfterItemChange();
    return 1;
}

int CImageDlg::EditTextItem(CMeasureBase* item) {
    CMeasureWorkspace& ws = App().Workspace();
    CDrawText typed;
    {
        ScopedMeasureItemsLock lock;
        dv::FormatWide(typed.m_szText, L"%s", static_cast<CDrawText*>(item)->m_szText);
    }
    const INT_PTR result = RunTextPopup(typed, this);
    {
        ScopedMeasureItemsLock lock;
        // The item may have left the chain while the popup was open.
        if (ws.m_pNew == item && ws.m_chain.GetById(item->m_nId) == item && result == IDOK) {
            if (typed.m_szText[0]) dv::FormatWide(static_cast<CDrawText*>(item)->m_szText, L"%s", typed.m_szText);
            else ws.m_chain.RemoveById(item->m_nId);
        }
        ws.m_nMode = 0;
        ws.m_pNew = nullptr;
    }
    PostToMain(WM_APP_INVALIDATE);
    RedrawAfterItemChange();
    return 1;
}

int CImageDlg::FinishNewItem(double x, double y) {
    CMeasureWorkspace& ws = App().Workspace();
    CListCtrl* counter = App().Counter().m_pResultList;
    // The finishing fixes the point that follows the mouse: it is the one under the button.
    PlaceFollowingPoint(x, y);
    const int joined = ws.FinishNewItem(counter ? counter->m_hWnd : nullptr, &DisplayImage());
    RedrawAfterItemChange();
    PostToMain(WM_APP_INVALIDATE);
    return joined;
}

int CImageDlg::DeleteItemAtCursor() {
    POINT pt = {};
    if (!m_hWnd || !::GetCursorPos(&pt)) return 1;
    ::ScreenToClient(m_hWnd, &pt);
    if (!InPicture(pt)) return 1;
    double x = 0.0, y = 0.0;
    ClientToImage(pt, &x, &y);
    CMeasureWorkspace& ws = App().Workspace();
    bool changed = false;
    {
        // Leaving the edit mode and the removal happen under the items' lock: no display thread
        // can be drawing the item then, with no wait needed.
        ScopedMeasureItemsLock lock;
        if (ws.m_nMode != kModeEditing) return 1;
        CMeasureBase* item = ws.m_chain.FindItemAt(x, y, kItemTolerance, App().MeasureLink() ? -1 : m_nCamera);
        if (!item) return 1;
        const int kind = item->m_nKind;
        if (kind == kKindCrossLine || kind == kKindScale || kind == kKindText) {
            ws.m_nMode = 0;
            ws.m_chain.RemoveById(item->m_nId);
            changed = true;
        } else if (kind == kKindCountPoints) {
            ws.m_nMode = 0;
            if (!item->DeleteSelectedPoint()) ws.m_chain.RemoveById(item->m_nId);  // its last point went
            changed = true;
        }
        if (changed) ws.m_pNew = nullptr;
    }
    if (changed) InvalidatePicture();
    return 1;
}
