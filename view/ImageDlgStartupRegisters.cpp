// Sensor start-up sequences of nine first-line USB 2.0 types, run by the capture start in the
// order 81, 86, 87, 88, 79, 89 (and 98), 90, 85, 75. Each returns at once for any other type.
// The register tables themselves come with the camera facade's start-up tables; until then a
// sequence of its own type writes nothing.
#include "view/ImageDlg.h"

#include "camera/CameraUnit.h"

namespace {
bool IsType(const CCameraUnit& unit, int a, int b = -1) { return unit.m_Type == a || unit.m_Type == b; }
}  // namespace

void CImageDlg::WriteStartupRegistersType81() { if (!IsType(Camera(), 81)) return; }
void CImageDlg::WriteStartupRegistersType86() { if (!IsType(Camera(), 86)) return; }
void CImageDlg::WriteStartupRegistersType87() { if (!IsType(Camera(), 87)) return; }
void CImageDlg::WriteStartupRegistersType88() { if (!IsType(Camera(), 88)) return; }
void CImageDlg::WriteStartupRegistersType79() { if (!IsType(Camera(), 79)) return; }
void CImageDlg::WriteStartupRegistersType89() { if (!IsType(Camera(), 89, 98)) return; }
void CImageDlg::WriteStartupRegistersType90() { if (!IsType(Camera(), 90)) return; }
void CImageDlg::WriteStartupRegistersType85() { if (!IsType(Camera(), 85)) return; }
void CImageDlg::WriteStartupRegistersType75() { if (!IsType(Camera(), 75)) return; }
