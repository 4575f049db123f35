// The picture control's size and place inside the image window: fitted to the window keeping the
// frame's aspect, or the zoomed frame clipped to the window, with the scroll bars and origin kept
// in step.
#include "view/ImageDlg.h"

#include <algorithm>

#include "res/ids_view.h"
#include "view/ViewGeometry.h"

SIZE CImageDlg::PictureControlSize(int zoomPercent, double zoom, int imageWidth, int imageHeight, int clientWidth,
                                   int clientHeight) {
    // No frame yet: the control takes the whole window.
    if (imageWidth <= 0 || imageHeight <= 0) return SIZE{clientWidth, clientHeight};
    const long long cw = clientWidth, ch = clientHeight, w = imageWidth, h = imageHeight;
    if (zoomPercent != 0) {
        // Zoom factors 2 and 4 round down to a multiple of the factor, so a pixel never splits.
        const int mask = ~std::max(0, static_cast<int>(zoom) - 1);
        const int width = static_cast<int>(std::min<double>(static_cast<double>(cw), w * zoom));
        const int height = static_cast<int>(std::min<double>(static_cast<double>(ch), h * zoom));
        return SIZE{width & mask, height & mask};
    }
    if (cw * h > ch * w) return SIZE{static_cast<LONG>(ch * w / h), static_cast<LONG>(ch)};
    if (cw * h < ch * w) return SIZE{static_cast<LONG>(cw), static_cast<LONG>(cw * h / w)};
    return SIZE{static_cast<LONG>(cw), static_cast<LONG>(ch)};
}

void CImageDlg::UpdateViewLayout() {
    HWND picture = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE) : nullptr;
    if (!picture) return;
    const CDibImage& image = DisplayImage();
    const int imageWidth = image.m_nWidth, imageHeight = image.m_nHeight;
    m_laidOutSize = SIZE{imageWidth, imageHeight};
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const int zoomPercent = App().ZoomPercent(m_nCamera);
    const double zoom = GetZoomFactor();
    const SIZE size = PictureControlSize(zoomPercent, zoom, imageWidth, imageHeight, client.right, client.bottom);
    const RECT now = GetPictureRect();
    ::MoveWindow(picture, now.left, now.top, std::max<LONG>(size.cx, 0), std::max<LONG>(size.cy, 0), TRUE);
    UpdateScrollBars();
    if (zoomPercent == 0) {
        m_dScrollX = 0.0;
        m_dScrollY = 0.0;
    } else {
        const double z = GetZoomFactor();
        m_dScrollX = dv::view::ClampScrollOrigin(m_dScrollX.load(), z, size.cx, imageWidth);
        m_dScrollY = dv::view::ClampScrollOrigin(m_dScrollY.load(), z, size.cy, imageHeight);
    }
    ::InvalidateRect(picture, nullptr, TRUE);
}

void CImageDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // The program's image windows are children that the main dialog sizes; a free-standing one
    // keeps its control where its owner put it.
    if (type != SIZE_MINIMIZED && (GetStyle() & WS_CHILD)) UpdateViewLayout();
}
