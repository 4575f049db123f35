#include "app/ImageWindowPart.h"

#include "camera/CameraUnit.h"
#include "res/ids_view.h"

namespace dv::app {

bool CImageWindowPart::CreateChild(CWnd* parent, int camera) {
    // The camera index is set before the window exists: its first timer tick already reads it.
    m_dlg.m_nCamera = camera == 1 ? 1 : 0;
    if (!m_dlg.Create(IDD_IMAGE, parent)) return false;
    m_dlg.ShowWindow(SW_SHOW);
    return true;
}

int CImageWindowPart::StartCapture() {
    // Without a camera opened at start-up there is nothing to start, and the camera's settings
    // (its colour mode, its window) stay as the file has them for the camera that comes later.
    if (!m_dlg.Camera().IsCreated()) return 0;
    return m_dlg.StartCapture();
}

void CImageWindowPart::SetScrollOrigin(double x, double y) {
    m_dlg.m_dScrollX = x;
    m_dlg.m_dScrollY = y;
    m_dlg.UpdateScrollBars();
}

bool CImageWindowPart::DisplayFrameSize(int& width, int& height, int& bpp) {
    const CDibImage& frame = m_dlg.DisplayImage();
    if (frame.m_nWidth <= 0 || frame.m_nHeight <= 0) return false;
    width = frame.m_nWidth;
    height = frame.m_nHeight;
    bpp = frame.m_nBpp;
    return true;
}

}  // namespace dv::app
