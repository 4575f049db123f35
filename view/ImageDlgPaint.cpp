// Painting of the image window: the frame it holds is drawn whenever no display thread draws it,
// and the picture control never paints over the frame drawn into its area.
#include "view/ImageDlg.h"

#include "camera/CameraUnit.h"
#include "res/ids_view.h"

void CImageDlg::OnPaint() {
    CPaintDC dc(this);
    // Live, the display thread draws every frame. A still picture, and a live capture that has
    // ended because the camera failed or went away, keep their last frame on the screen here.
    if (Camera().m_DisplayMode != 0 && IsRunning()) return;
    const CDibImage& frame = DisplayImage();
    if (frame.IsEmpty()) return;
    DrawFrame(dc.m_hDC, frame);
    // The histogram popup follows a still picture too.
    if (App().HistogramShown().load()) UpdateHistogram(frame);
}

HBRUSH CImageDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
    if (wnd && m_hWnd && wnd->m_hWnd == ::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE))
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    return CDialog::OnCtlColor(dc, wnd, type);
}
