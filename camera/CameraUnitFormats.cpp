// The format lists of the camera settings: the DirectShow device's formats and the types whose
// size list is fixed.
#include "camera/CameraUnit.h"

int CCameraUnit::GetDirectShowFormats(CaptureFormat* out) {
    if (m_Type != kCameraTypeDirectShow) return 1;
    if (!m_pCapture) return 0;
    m_pCapture->RefreshFormat();
    return m_pCapture->CopyFormatList(out);
}

bool CCameraUnit::HasFixedSizeList() const {
    return m_Type == 75 || m_Type == 95 || m_Type == 101 || m_Type == 102;
}
