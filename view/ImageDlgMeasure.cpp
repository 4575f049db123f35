// The measurement items on the image window: which items a window draws, and the per-move editing
// of the item being drawn or edited.
#include "camera/CameraUnit.h"
#include "measure/MeasureItemsLock.h"
#include "view/DragCursor.h"
#include "view/ImageDlg.h"

namespace {

// Decides which measurement items a window draws and moves the points of the item being drawn or
// edited as the mouse moves. DrawItem passes the overlay's scroll, zoom and size to
// DrawMeasureItem. MoveItemPoint and PlaceFollowingPoint change the workspace's new item under the
// items' lock. Both then call RedrawAfterItemChange, which repaints here only for still or trigger
// display.
constexpr int kDisplayStill = 0;
constexpr int kDisplayTrigger = 2;
constexpr int kModeDrawing = 1;

}  // namespace

void CImageDlg::ItemPainter::DrawItem(CMeasureBase& item, HDC dc, const dv::view::OverlayGeometry& g) {
    m_window.DrawMeasureItem(&item, dc, g.scrollX, g.scrollY, RECT{0, 0, g.width, g.height}, g.zx, g.zy);
}

int CImageDlg::DrawMeasureItem(CMeasureBase* item, HDC dc, double ox, double oy, const RECT& extent, double zx,
                               double zy) {
    if (!item || !dc) return 0;
    // An item of another camera is drawn only while the measurement link is on.
    if (item->m_nCamera != m_nCamera && !App().MeasureLink()) return 0;
    // Scale, text and counted points draw with flag 0, a cross line with the workspace's
    // show-position setting, and every other kind with the application's show flag.
    int flag = 0;
    switch (item->m_nKind) {
    case kKindCrossLine: flag = App().Workspace().m_bCrossShowPos; break;
    case kKindScale:
    case kKindText:
    case kKindCountPoints: break;
    default: flag = App().MeasureShowFlg(); break;
    }
    item->Draw(dc, ox, oy, extent, zx, zy, flag);
    return 1;
}

void CImageDlg::RedrawAfterItemChange() {
    // Live, the display thread draws the item with the next frame.
    const int mode = Camera().m_DisplayMode;
    if (mode == kDisplayStill || mode == kDisplayTrigger) InvalidatePicture();
}

int CImageDlg::MoveItemPoint(POINT pt) {
    double x = 0.0, y = 0.0;
    if (!ClientToImage(pt, &x, &y)) return 0;
    {
        ScopedMeasureItemsLock lock;  // the display threads draw the item meanwhile
        CMeasureBase* item = App().Workspace().m_pNew;
        if (!item) return 0;
        switch (item->m_nKind) {
        case kKindAreaLine:
            item->SetPoint(x, y);
            item->Calculate(&DisplayImage());
            break;
        case kKindAngleTrigone:
        case kKindCountPoints:
        case kKindCrossLine:
        case kKindText:
            // A grab index outside the points leaves them unchanged, yet angle and count items
            // still recalculate.
            if (item->m_nGrab >= 0 && item->m_nGrab < item->m_points.m_nCount) item->m_points[item->m_nGrab] = {x, y};
            if (item->m_nKind == kKindAngleTrigone || item->m_nKind == kKindCountPoints) item->Calculate();
            break;
        case kKindScale: item->SetPoint(x, y); break;
        default:
            item->SetPoint(x, y);
            item->Calculate();
            break;
        }
        UpdateDragCursor(item, x, y);
    }
    RedrawAfterItemChange();
    return 1;
}

int CImageDlg::UpdateNewItemPoint(POINT pt) {
    double x = 0.0, y = 0.0;
    if (!ClientToImage(pt, &x, &y)) return 0;
    if (!PlaceFollowingPoint(x, y)) return 0;
    RedrawAfterItemChange();
    return 1;
}

bool CImageDlg::PlaceFollowingPoint(double x, double y) {
    ScopedMeasureItemsLock lock;
    const CMeasureWorkspace& ws = App().Workspace();
    CMeasureBase* item = ws.m_pNew;
    if (ws.m_nMode != kModeDrawing || !item) return false;  // an edited item is in the chain
    // The slot at m_nPoints is made but not counted, so it follows the mouse until a click raises
    // the count. With 2 points placed, each move overwrites index 2.
    const int i = item->m_nPoints;
    if (i < 0 || !item->m_points.EnsureIndex(i)) return false;
    item->m_points[i] = {x, y};
    // The camera follows the window that last moved the point, so that window's DrawMeasureItem
    // passes the item.
    item->m_nCamera = m_nCamera;
    // The polygon computes its area once finished; the drawing kinds compute nothing.
    if (item->m_nKind <= kKindAngleTwoLine && item->m_nKind != kKindAreaLine) item->Calculate();
    return true;
}

void CImageDlg::UpdateDragCursor(const CMeasureBase* item, double x, double y) {
    if (!item) return;
    if (LPCWSTR id = dv::view::DragCursorForItem(*item, x, y)) SetCursor(LoadCursorW(nullptr, id));
}
