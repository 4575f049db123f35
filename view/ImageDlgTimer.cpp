// The image window's timers: the 100 ms timer (the heartbeat the capture and processing threads
// work by, the layout after a new frame size, the rate texts of the status bar, the DirectShow
// property page, closed profile windows and the automatic reconnection), the temperature timer and
// the slide-show step.
#include "view/ImageDlg.h"
#include "camera/CameraUnit.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <cwchar>
#include <iterator>

#include "app/AppMessages.h"
#include "camera/CameraPredicates.h"
#include "platform/ConditionWait.h"
#include "app/AppTexts.h"
#include "platform/Texts.h"
#include "res/ids_view.h"
#include "view/ProfileWindows.h"

namespace {

// The status texts are posted from the window's own buffers (or literals): the main window reads
// them on its thread, which is this window's thread too.
constexpr int kPaneDisplayRate = 6;
constexpr int kPaneCameraRate = 7;
constexpr DWORD kRateTextPeriodMs = 1000;

}  // namespace

BOOL CImageDlg::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    SetTimer(kTimerHeartbeat, kHeartbeatIntervalMs);
    ::DragAcceptFiles(m_hWnd, TRUE);  // pictures and ".mes" files dropped on the window load
    return result;
}

void CImageDlg::OnTimer(UINT_PTR id) {
    if (id == kTimerHeartbeat) OnHeartbeatTimer();
    else if (id == kTimerTemperature) OnTemperatureTimer();
    else if (id == kTimerSlideShow) SlideShowStep();
    EndFinishedRetiming();
    CDialog::OnTimer(id);
}

void CImageDlg::OnHeartbeatTimer() {
    m_dwHeartbeat = timeGetTime();
    // The start may run on another thread: the window follows the new frame size here.
    const CDibImage& image = DisplayImage();
    if (image.m_nWidth != m_laidOutSize.cx || image.m_nHeight != m_laidOutSize.cy) UpdateViewLayout();
    if (App().CurCamera() == CameraIndex()) PostRateTexts();
    else m_nRatesLive = -1;  // another window's rates show meanwhile
    FixPropertyPage();
    RemoveClosedProfiles();
    ReconnectStep();
}

void CImageDlg::FixPropertyPage() {
    int& open = App().DShowPropertyPage();
    if (!open) return;
    // The page's title is "プロパティ" in Japanese and "Properties" elsewhere: the page is found by
    // its dialog class and its control 3074, whatever the language.
    constexpr int kDisabledControl = 3074;
    for (HWND top = ::GetTopWindow(nullptr); top; top = ::GetWindow(top, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(top, cls, 16);
        if (wcscmp(cls, L"#32770") != 0) continue;
        HWND control = ::GetDlgItem(top, kDisabledControl);
        if (!control) continue;
        if (!::IsWindowEnabled(control)) ::EnableWindow(control, TRUE);
        open = 0;
        return;
    }
}

void CImageDlg::RemoveClosedProfiles() {
    dv::view::ImageWindowApp& app = App();
    dv::view::IProfileWindows& windows = ProfileWindows();
    bool removed = false;
    {
        dv::SrwExclusive hold(app.ProfilesLock());
        dv::view::LineProfileList& profiles = app.Profiles();
        for (size_t i = 0; i < profiles.size();) {
            LineProfileRecord* line = profiles[i].get();
            if (!line || !line->pDlg || !windows.Closed(*line)) {
                ++i;
                continue;
            }
            windows.Close(*line, &app.ProfileParam());
            profiles.erase(profiles.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (removed && Camera().m_DisplayMode == 0) InvalidatePicture();
}

void CImageDlg::RemoveProfileWindows() {
    dv::view::ImageWindowApp& app = App();
    dv::SrwExclusive hold(app.ProfilesLock());
    for (auto& line : app.Profiles())
        if (line && line->pDlg) ProfileWindows().Close(*line, nullptr);
    app.Profiles().clear();
}

// The cameras whose presence the adapter can ask the driver again: the device-counted USB 2.0 and
// disk cameras and the T2 cameras (their device path opened anew). Each tells the user the same way
// while it is gone.
static bool CanTellDeviceGone(int type) { return camera_type::HasDeviceCount(type) || IsT2TypeCode(type); }

int CImageDlg::ReconnectStep() {
    if (!m_bAutoReconnect || App().TwoCameras()) return 0;
    CCameraUnit& unit = Camera();
    constexpr int kDisplayLive = 1;
    if (unit.m_DisplayMode != kDisplayLive || IsLive() || !CanTellDeviceGone(unit.m_Type)) {
        SetDeviceGone(0);
        return 0;
    }
    // Only a device seen gone and then back is started again: a camera that stopped for another
    // reason (or whose adapter cannot tell) is not restarted over and over.
    IImageCamera& cam = CameraOps();
    if (!cam.ProbeDevice(unit.m_SettingDevice)) {
        SetDeviceGone(1);
        return 0;
    }
    if (!m_bDeviceGone) return 0;
    // A T2 camera that came back is a new device to the driver: its adapter opens it again (head,
    // FPGA set-up) before the start; one that does not open yet is tried at the next tick.
    if (IsT2TypeCode(unit.m_Type) && cam.SelectDevice(unit.m_SettingDevice, 1) != 0) return 0;
    SetDeviceGone(0);
    return StartCapture();
}

// While the device is gone status pane 0 says that the window waits for the camera (a frozen
// picture at 0.0 fps tells the user nothing more); the text goes when the wait ends. It is the
// pane's standing text: a hover help shows in its place while one is due, and it comes back after.
void CImageDlg::SetDeviceGone(int gone) {
    if (m_bDeviceGone == gone) return;
    m_bDeviceGone = gone;
    if (gone) LoadText(m_szWaitingCamera, IDS_VIEW_WAITING_CAMERA);
    PostToMain(WM_APP_SET_STANDING_TEXT, 0, reinterpret_cast<LPARAM>(gone ? m_szWaitingCamera : L""));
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
    // that runs: the pipeline's, or the DirectShow callback's. Both change at most once a second;
    // a text is posted only when it changed (or the panes show another window's).
    const bool live = IsLive();
    const bool posted = m_nRatesLive >= 0;
    const DWORD now = timeGetTime();
    if (posted && m_nRatesLive == (live ? 1 : 0) && now - m_dwRatesRead < kRateTextPeriodMs) return;
    m_dwRatesRead = now;
    m_nRatesLive = live ? 1 : 0;
    wchar_t display[64], camera[64];
    FormatText(display, L"%.1f fps", live ? m_dDisplayFps.load() : 0.0);
    FormatText(camera, L"%.1f fps", live ? CameraOps().GetFrameRate() : 0.0);
    PostChangedText(kPaneDisplayRate, m_szDisplayFps, display, !posted);
    PostChangedText(kPaneCameraRate, m_szCameraFps, camera, !posted);
}

// `text` goes into the window's buffer `shown` and to the pane when it differs from what the
// buffer holds, or always when `always`.
void CImageDlg::PostChangedText(int pane, wchar_t (&shown)[64], const wchar_t* text, bool always) {
    if (!always && wcscmp(shown, text) == 0) return;
    wcsncpy(shown, text, std::size(shown) - 1);
    shown[std::size(shown) - 1] = 0;
    PostStatusText(pane, shown);
}

void CImageDlg::PostStatusText(int pane, const wchar_t* text) {
    CWnd* main = App().MainWnd();
    if (!main || !::IsWindow(main->m_hWnd)) return;
    ::PostMessageW(main->m_hWnd, WM_APP_SET_STATUS_TEXT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text));
}
