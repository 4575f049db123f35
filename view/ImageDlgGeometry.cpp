// Geometry of the image window: zoom, visible part, window-to-image points, scroll bars and the
// navigator view. All on the window's thread; the display slot is the size reference.
#include "view/ImageDlg.h"

#include <cstring>

#include "camera/CameraUnit.h"

#include "res/ids_view.h"
#include "view/ScopedCriticalSection.h"
#include "view/ViewGeometry.h"

using namespace dv::view;

// Passes ZoomFactor the zoom percent, the picture control's client width and the display image's
// width. Without a window or a picture control, the control rectangle stays zero, so the width
// passed is 0.
double CImageDlg::GetZoomFactor() {
    const CDibImage& image = DisplayImage();
    RECT control = {};
    if (HWND picture = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE) : nullptr) ::GetClientRect(picture, &control);
    // The calibration page learns the picture size through WM_APP_CALIB_IMAGE_SIZE from the main
    // dialog; the dialog itself joins with the measurement settings.
    return ZoomFactor(App().ZoomPercent(m_nCamera), control.right - control.left, image.m_nWidth);
}

// Unlike the other geometry methods, this uses the dialog's whole client area rather than the
// picture control, together with the current scroll origin.
RECT CImageDlg::GetVisibleImageRect() {
    const CDibImage& image = DisplayImage();
    RECT client = {};
    // Without a window, the client size is 0 by 0.
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    const int zoom = App().ZoomPercent(m_nCamera);
    return VisibleImageRect(zoom, GetZoomFactor(), image.m_nWidth, image.m_nHeight, client.right, client.bottom,
                            m_dScrollX.load(), m_dScrollY.load());
}

// Returns the picture control's rectangle in the dialog's client coordinates, or an empty
// rectangle when there is no window or no control.
RECT CImageDlg::GetPictureRect() {
    RECT r = {};
    HWND picture = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE) : nullptr;
    // GetWindowRect gives screen coordinates, and mapping both corners as two POINTs moves them
    // into this dialog's client space.
    if (!picture) return r;
    ::GetWindowRect(picture, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A caller may pass its own `area` in place of the picture control's rectangle. Returns 0 only
// when it passes none and there is no window or picture control.
int CImageDlg::ClientToImage(POINT pt, double* x, double* y, const RECT* area) {
    RECT r;
    if (area) {
        r = *area;
    } else {
        if (!m_hWnd || !::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE)) return 0;
        r = GetPictureRect();
    }
    const CDibImage& image = DisplayImage();
    double sx = m_dScrollX.load(), sy = m_dScrollY.load();
    double ix = 0.0, iy = 0.0;
    const int zoom = App().ZoomPercent(m_nCamera);
    // The scroll origin goes in by reference and is written back below, so a conversion can also
    // change m_dScrollX and m_dScrollY to whatever ClientToImagePoint leaves in them.
    ClientToImagePoint(pt, r, zoom, GetZoomFactor(), image.m_nWidth, image.m_nHeight, sx, sy, ix, iy);
    m_dScrollX = sx;
    m_dScrollY = sy;
    if (x) *x = ix;
    if (y) *y = iy;
    return 1;
}

int CImageDlg::ClientToImage(POINT pt, int* x, int* y, const RECT* area) {
    double dx = 0.0, dy = 0.0;
    if (!ClientToImage(pt, &dx, &dy, area)) return 0;
    // The cast truncates toward zero, so 12.7 becomes 12 and -0.5 becomes 0: a point just left of
    // or above the image maps to 0, not -1.
    if (x) *x = static_cast<int>(dx);
    if (y) *y = static_cast<int>(dy);
    return 1;
}

// Marks only the picture control's area for repainting, and asks for no background erase.
void CImageDlg::InvalidatePicture() {
    if (!m_hWnd || !::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE)) return;
    RECT r = GetPictureRect();
    ::InvalidateRect(m_hWnd, &r, FALSE);
}

// LayoutScrollBars decides visibility, range, page and position for both bars, and may return an
// adjusted scroll origin, which is stored back after the bars are set.
void CImageDlg::UpdateScrollBars() {
    HWND picture = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE) : nullptr;
    if (!picture) return;
    RECT control = {};
    ::GetClientRect(picture, &control);
    const CDibImage& image = DisplayImage();
    const int zoom = App().ZoomPercent(m_nCamera);
    const ScrollLayout s = LayoutScrollBars(zoom, GetZoomFactor(), image.m_nWidth, image.m_nHeight, control.right,
                                            control.bottom, m_dScrollX.load(), m_dScrollY.load());
    auto applyBar = [this](int bar, bool show, int range, int page, int pos) {
        if (show) {
            // The fields in order are size, mask, nMin 0, nMax range, nPage, nPos and nTrackPos. A
            // hidden bar gets no new range, only the ShowScrollBar call.
            SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, range, static_cast<UINT>(page), pos, 0};
            ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
        }
        ::ShowScrollBar(m_hWnd, bar, show ? TRUE : FALSE);
    };
    applyBar(SB_HORZ, s.showH, s.rangeH, s.pageH, s.posH);
    applyBar(SB_VERT, s.showV, s.rangeV, s.pageV, s.posV);
    m_dScrollX = s.scrollX;
    m_dScrollY = s.scrollY;
    // While the splitter between two windows is being dragged, the whole-window repaint is
    // skipped.
    if (!App().DesignMove()) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    // The navigator follows only the primary view's visible part.
    if (App().PrimaryView() == this) {
        App().PrimaryVisible() = GetVisibleImageRect();
        App().PrimaryValid() = 1;
    }
}

// Takes the navigator when no window has it, when this window already has it, or when this is the
// current camera. The forced call rebuilds the copy even in the middle case.
void CImageDlg::ClaimNavigatorAtStart() {
    void* primary = App().PrimaryView();
    if (!primary || primary == this || App().CurCamera() == m_nCamera) SetPrimaryView(TRUE);
}

// Without `force`, a window that is already primary keeps its copy as it is.
int CImageDlg::SetPrimaryView(BOOL force) {
    if (App().PrimaryView() == this && !force) return 1;
    // The display thread copies into the navigator's copy under the same lock.
    ScopedCriticalSection lock(m_csDraw);
    auto* copy = static_cast<CDibImage*>(App().PrimaryCopy());
    // An existing copy object is emptied and reused; the first call allocates one and stores it in
    // the application.
    if (copy) copy->Destroy();
    else copy = new CDibImage;
    // The copy gets the display image's size and depth, and is filled only when both buffers come
    // out the same size.
    const CDibImage& image = DisplayImage();
    // The picture shown now: a still gets no frames that would fill the copy later.
    if (copy->Create(image.m_nWidth, image.m_nHeight, image.m_nBpp) == 1 && !image.IsEmpty() &&
        copy->BufferSize() == image.BufferSize())
        std::memcpy(copy->m_pBits, image.m_pBits, image.BufferSize());
    App().PrimaryCopy() = copy;
    App().PrimaryView() = this;
    App().PrimaryVisible() = GetVisibleImageRect();
    App().PrimaryValid() = 1;
    // Sets the valid and changed flags after the copy, the view and the visible rectangle are in
    // place.
    App().PrimaryChanged() = 1;
    return 1;
}
