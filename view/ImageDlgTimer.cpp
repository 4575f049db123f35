// The image window's 100 ms timer: the heartbeat the capture and processing threads work by, the
// layout after a new frame size, and the rate texts of the status bar.
#include "view/ImageDlg.h"
#include "camera/CameraUnit.h"

#include <mmsystem.h>
#include <shellapi.h>

#include "app/AppMessages.h"
#include "platform/Texts.h"

namespace {

// The rate texts are posted from the window's own buffers: the main window reads them on its
// thread, which is this window's thread too.
constexpr int kPaneDisplayRate = 6;
constexpr int kPaneCameraRate = 7;

}  // namespace

BOOL CImageDlg::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    SetTimer(kTimerHeartbeat, kHeartbeatIntervalMs);
    ::DragAcceptFiles(m_hWnd, TRUE);  // pictures and ".mes" files dropped on the window load
    return result;
}

void CImageDlg::OnTimer(UINT_PTR id) {
    if (id == kTimerHeartbeat) OnHeartbeatTimer();
    if (id == kTimerTemperature) OnTemperatureTimer();
    CDialog::OnTimer(id);
}

void CImageDlg::OnHeartbeatTimer() {
    m_dwHeartbeat = timeGetTime();
    // The start may run on another thread: the window follows the new frame size here.
    const CDibImage& image = DisplayImage();
    if (image.m_nWidth != m_laidOutSize.cx || image.m_nHeight != m_laidOutSize.cy) UpdateViewLayout();
    if (App().CurCamera() == CameraIndex()) PostRateTexts();
    EndFinishedRetiming();
}

// The FPGA thermometer of the frame-memory T2 cameras: the current camera's reading goes into its
// record as text for the settings part that shows it; the timer then runs at its slower interval.
void CImageDlg::OnTemperatureTimer() {
    KillTimer(kTimerTemperature);
    if (App().CurCamera() == CameraIndex()) {
        CCameraUnit& unit = Camera();
        IImageCamera& cam = CameraOps();
        unit.m_SensorTempText.clear();
        double celsius = 0.0;
        if (IsT2TypeCode(unit.m_Type) && cam.HasFpgaTemperature() && cam.GetFpgaTemperature(&celsius)) {
            wchar_t text[32];
            FormatText(text, L"%.3f \u00B0C", celsius);
            unit.m_FpgaTemp = celsius;
            unit.m_FpgaTempText = text;
        } else {
            unit.m_FpgaTempText.clear();
        }
    }
    SetTimer(kTimerTemperature, static_cast<UINT>(m_nTempTimerInterval));
}

void CImageDlg::PostRateTexts() {
    // A capture that has ended (the camera failed or went away) shows no display rate, rather
    // than the last one over a picture that no longer moves. The rates are those of the road
    // that runs: the pipeline's, or the DirectShow callback's.
    const bool live = IsLive();
    FormatText(m_szDisplayFps, L"%.1f fps", live ? m_dDisplayFps.load() : 0.0);
    FormatText(m_szCameraFps, L"%.1f fps", live ? CameraOps().GetFrameRate() : 0.0);
    CWnd* main = App().MainWnd();
    if (!main || !::IsWindow(main->m_hWnd)) return;
    ::PostMessageW(main->m_hWnd, WM_APP_SET_STATUS_TEXT, kPaneDisplayRate, reinterpret_cast<LPARAM>(m_szDisplayFps));
    ::PostMessageW(main->m_hWnd, WM_APP_SET_STATUS_TEXT, kPaneCameraRate, reinterpret_cast<LPARAM>(m_szCameraFps));
}
