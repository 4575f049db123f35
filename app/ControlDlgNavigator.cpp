/*
 * Draws the navigator: a scaled copy of the primary image fitted into the panel area below the
 * navigator's header, with the image window's visible rectangle outlined in red. It also lets a
 * drag on that outline move the visible rectangle. The free functions in dv::app do only geometry.
 * The CControlDlg methods find the area from the frame and header windows, and read
 * theApp.m_pPrimaryCopy and theApp.m_rcPrimaryVisible only while a NavigatorSourceLock is held. A
 * drag starts inside the outline; each later mouse move turns the cursor step into image pixels,
 * moves and clamps the visible rectangle, then asks the main window to scroll to match.
 */
#include "app/ControlDlg.h"

#include <algorithm>
#include <cstdint>

#include "app/AppMessages.h"
#include "app/MainDlg.h"
#include "app/MainDlgPaintCounts.h"
#include "app/MeasureApp.h"
#include "image/PixelCallbacks.h"
#include "res/ids_panel.h"

namespace dv::app {

RECT FitNavigatorRect(const RECT& area, int imageWidth, int imageHeight) {
    const int64_t aw = area.right - area.left;
    const int64_t ah = area.bottom - area.top;
    if (aw <= 0 || ah <= 0) return area;
    int64_t iw = imageWidth, ih = imageHeight;
    if (iw <= 0 || ih <= 0) {
        iw = aw;
        ih = ah;
    }
    // Equal aspects, compared as floats, return the area unchanged and skip the integer division
    // below.
    if (static_cast<float>(aw) / static_cast<float>(ah) == static_cast<float>(iw) / static_cast<float>(ih)) return area;
    int64_t fw = aw, fh = ah;
    // Aspects are compared by cross-multiplying in 64 bits; e.g. area 200x100 and image 400x400:
    // 80000 is not below 40000, so fw = 100*400/400 = 100, and the picture is centred with sx =
    // 50.
    if (aw * ih < ah * iw) fh = aw * ih / iw;
    else fw = ah * iw / ih;
    // The clamp to 1 keeps at least one pixel when the fitted extent truncates to 0; e.g. aw 5, fw
    // 0: sx = 2, width 1.
    const int64_t sx = (aw - std::max<int64_t>(fw, 1)) / 2;
    const int64_t sy = (ah - std::max<int64_t>(fh, 1)) / 2;
    return RECT{static_cast<LONG>(area.left + sx), static_cast<LONG>(area.top + sy), static_cast<LONG>(area.right - sx),
                static_cast<LONG>(area.bottom - sy)};
}

RECT ScaleVisibleRect(const RECT& fitted, int imageWidth, int imageHeight, const RECT& visible) {
    if (imageWidth <= 0 || imageHeight <= 0) return RECT{};
    // Example: fitted width 100 and image width 400 give sx 0.25, so a visible left of 200 becomes
    // 50, measured from the fitted corner rather than the panel.
    const double sx = static_cast<double>(fitted.right - fitted.left) / imageWidth;
    const double sy = static_cast<double>(fitted.bottom - fitted.top) / imageHeight;
    return RECT{static_cast<LONG>(visible.left * sx), static_cast<LONG>(visible.top * sy),
                static_cast<LONG>(visible.right * sx), static_cast<LONG>(visible.bottom * sy)};
}

int NavigatorDragStep(int delta, int areaExtent, int imageExtent) {
    if (areaExtent <= 0 || imageExtent <= 0) return 0;
    const double scale = static_cast<double>(areaExtent) / static_cast<double>(imageExtent);
    // Example: delta 10, area 200, image 400: scale 0.5, so the step is 20 image pixels.
    return static_cast<int>(delta / scale);
}

RECT DragVisibleRect(const RECT& visible, int dx, int dy, int imageWidth, int imageHeight) {
    RECT r = {visible.left + dx, visible.top + dy, visible.right + dx, visible.bottom + dy};
    // Pushes a range back inside [0, limit] and keeps its length; e.g. {-10, 90} in an image 400
    // wide becomes {0, 100}.
    auto shift = [](LONG& low, LONG& high, LONG limit) {
        if (low < 0) {
            high -= low;
            low = 0;
        }
        if (high > limit) {
            low -= high - limit;
            high = limit;
        }
    };
    shift(r.left, r.right, imageWidth);
    shift(r.top, r.bottom, imageHeight);
    return r;
}

NavigatorSourceLock::NavigatorSourceLock() {
    if (!g_pMainDlg) return;
    // Always in window order, so two readers can never wait on each other.
    for (int i = 0; i < 2; ++i) {
        IImageWindow* w = g_pMainDlg->ImageWindow(i);
        // Window 1 is skipped when it is the same object as window 0, so this lock never enters
        // one critical section twice.
        if (!w || (i == 1 && w == g_pMainDlg->ImageWindow(0))) continue;
        m_held[i] = w->NavigatorLock();
        // A window that offers no lock leaves its slot null, and the destructor skips that slot.
        if (m_held[i]) EnterCriticalSection(m_held[i]);
    }
}

NavigatorSourceLock::~NavigatorSourceLock() {
    // Left in the reverse order of entry.
    for (int i = 1; i >= 0; --i)
        if (m_held[i]) LeaveCriticalSection(m_held[i]);
}

}  // namespace dv::app

using namespace dv::app;

namespace {

const CDibImage* NavigatorCopy() { return static_cast<const CDibImage*>(theApp.m_pPrimaryCopy); }

}  // namespace

RECT CControlDlg::FitImageRect(const RECT& area, const CDibImage* image) {
    const bool pixels = image && !image->IsEmpty();
    return FitNavigatorRect(area, pixels ? image->m_nWidth : 0, pixels ? image->m_nHeight : 0);
}

bool CControlDlg::NavigatorArea(RECT& area) const {
    const HWND frame = m_hNavigatorFrame, header = m_hNavigatorHeader;
    if (!frame || !header) return false;
    RECT f, h;
    ::GetWindowRect(frame, &f);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&f), 2);
    ::GetClientRect(header, &h);
    // One pixel inside the frame's border on each side, starting below the header's client height.
    area = RECT{f.left + 1, f.top + h.bottom + 1, f.right - 1, f.bottom - 1};
    return true;
}

RECT CControlDlg::GetNavigatorRect(BOOL relative) {
    RECT area;
    // A collapsed group 1 or a missing window gives an empty rectangle, which contains no point,
    // so BeginNavigatorDrag ignores the click.
    if (!GroupExpanded(1) || !NavigatorArea(area)) return RECT{};
    NavigatorSourceLock lock;
    const CDibImage* copy = NavigatorCopy();
    if (!copy || copy->IsEmpty()) return RECT{};
    const RECT fitted = FitImageRect(area, copy);
    RECT r = ScaleVisibleRect(fitted, copy->m_nWidth, copy->m_nHeight, theApp.m_rcPrimaryVisible);
    // With relative set, the rectangle moves from the fitted corner to the area's corner, matching
    // the area-relative point that BeginNavigatorDrag tests.
    if (relative) ::OffsetRect(&r, fitted.left - area.left, fitted.top - area.top);
    return r;
}

int CControlDlg::TakeNavigatorChange() {
    // The display thread and a capture start set the flag under the drawing locks.
    NavigatorSourceLock lock;
    // Read and cleared under one lock, so a change set between the two steps is not lost.
    const int change = theApp.m_bPrimaryValid;
    theApp.m_bPrimaryValid = 0;
    return change;
}

void CControlDlg::InvalidateNavigator(BOOL erase) {
    RECT area;
    if (!GroupExpanded(1) || !NavigatorArea(area)) return;
    // Inside the frame's border: an erase would wipe the border, which the frame does not repaint.
    InvalidateRect(&area, erase);
}

void CControlDlg::PaintNavigator(CDC& dc) {
    RECT area;
    if (!GroupExpanded(1) || !NavigatorArea(area)) return;
    RECT fitted, frame;
    {
        NavigatorSourceLock lock;
        const CDibImage* copy = NavigatorCopy();
        if (!copy || copy->IsEmpty()) return;
        // Only 24-bit and 8-bit copies are drawn; any other depth leaves the navigator unpainted.
        const ResizeBlockFn resize = copy->m_nBpp == 24 ? ResizeNearestRgb
                                     : copy->m_nBpp == 8 ? ResizeNearestGrayToRgb
                                                         : nullptr;
        if (!resize) return;
        fitted = FitImageRect(area, copy);
        const int fw = fitted.right - fitted.left, fh = fitted.bottom - fitted.top;
        if (fw <= 0 || fh <= 0) return;
        // The 24-bit picture is rebuilt only when the fitted size changes, so repeated paints
        // reuse it.
        if (m_navPicture.IsEmpty() || m_navPicture.m_nWidth != fw || m_navPicture.m_nHeight != fh) {
            if (!m_navPicture.Create(fw, fh, 24)) return;
        }
        m_navPicture.ProcessResize(resize, copy, nullptr, nullptr);
        // Taken under the lock because the display paths write the visible rectangle.
        frame = ScaleVisibleRect(fitted, copy->m_nWidth, copy->m_nHeight, theApp.m_rcPrimaryVisible);
    }
    if (!m_navPicture.m_hDC) return;
    // The DC's own pen: no pen is made for each paint.
    ::SelectObject(m_navPicture.m_hDC, ::GetStockObject(DC_PEN));
    ::SetDCPenColor(m_navPicture.m_hDC, RGB(255, 0, 0));
    // The right and bottom edges are drawn one pixel in, because a RECT's right and bottom lie
    // outside it.
    const POINT outline[] = {{frame.left, frame.top},
                             {frame.left, frame.bottom - 1},
                             {frame.right - 1, frame.bottom - 1},
                             {frame.right - 1, frame.top},
                             {frame.left, frame.top}};
    ::Polyline(m_navPicture.m_hDC, outline, 5);
    ProgramPaintCounts().navigatorDraws.fetch_add(1);
    ::BitBlt(dc.m_hDC, fitted.left, fitted.top, m_navPicture.m_nWidth, m_navPicture.m_nHeight, m_navPicture.m_hDC, 0, 0,
             SRCCOPY);
}

void CControlDlg::BeginNavigatorDrag(CPoint pt) {
    RECT area;
    if (!GroupExpanded(1) || !NavigatorArea(area)) return;
    const RECT nav = GetNavigatorRect(TRUE);
    const POINT inArea = {pt.x - area.left, pt.y - area.top};
    if (!::PtInRect(&nav, inArea)) return;
    m_bNavDrag = 1;
    m_ptNavDrag.x = pt.x;
    m_ptNavDrag.y = pt.y;
}

void CControlDlg::ContinueNavigatorDrag(CPoint pt) {
    RECT area;
    if (!m_bNavDrag || !NavigatorArea(area)) return;
    {
        NavigatorSourceLock lock;
        const CDibImage* copy = NavigatorCopy();
        if (!copy || copy->IsEmpty()) return;
        // Each move is counted from the last cursor point and scaled by the whole area's extent;
        // e.g. 10 panel pixels over an area 200 wide and an image 400 wide move the rectangle 20
        // image pixels.
        const int dx = NavigatorDragStep(static_cast<int>(pt.x - m_ptNavDrag.x), area.right - area.left, copy->m_nWidth);
        const int dy = NavigatorDragStep(static_cast<int>(pt.y - m_ptNavDrag.y), area.bottom - area.top, copy->m_nHeight);
        theApp.m_rcPrimaryVisible = DragVisibleRect(theApp.m_rcPrimaryVisible, dx, dy, copy->m_nWidth, copy->m_nHeight);
    }
    m_ptNavDrag.x = pt.x;
    m_ptNavDrag.y = pt.y;
    // Sent rather than posted, so the main window's scroll has followed before the navigator is
    // invalidated.
    if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_SYNC_SCROLL, 0, 0);
    InvalidateNavigator(FALSE);
}
