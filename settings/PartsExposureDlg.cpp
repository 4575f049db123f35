/*
 * Edits the camera's exposure as a slider row over the camera's min..max, bound to m_Exposure. The
 * protected constructor chooses between a row that applies each change through SetExposure and one
 * that only moves the slider. On T2 exposure cameras a time text is redrawn from the camera's
 * exposure on init and after each edit change. Under automatic exposure a 500 ms timer refills the
 * row from the record until the window is destroyed.
 */
#include "settings/PartsExposureDlg.h"

#include <iterator>

#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "platform/WideFormat.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kTick = 128;
constexpr int kAutoExposure = 1;
constexpr double kSecondsFrom = 0.9;

// Binds the row to m_Exposure and applies each edit through SetExposure.
const CPartsBaseDlg::SliderTriplet kApplied = {
    IDC_PARTS_EXPOSURE_SLIDER, IDC_PARTS_EXPOSURE_EDIT, IDC_PARTS_EXPOSURE_SPIN,
    [](CCameraUnit& c) -> int& { return c.m_Exposure; }, [](CCameraUnit& c, int v) { return c.SetExposure(v); }};
// The Set-button form: the edit only moves the slider.
const CPartsBaseDlg::SliderTriplet kShownOnly = {IDC_PARTS_EXPOSURE_SLIDER, IDC_PARTS_EXPOSURE_EDIT,
                                                 IDC_PARTS_EXPOSURE_SPIN, nullptr, nullptr};
const int kInputs[] = {IDC_PARTS_EXPOSURE_SLIDER, IDC_PARTS_EXPOSURE_EDIT, IDC_PARTS_EXPOSURE_SPIN};
}  // namespace

// The public form applies the value on every edit.
CPartsExposureDlg::CPartsExposureDlg(CWnd* host) : CPartsExposureDlg(IDD, host, true) {}

CPartsExposureDlg::CPartsExposureDlg(UINT templateId, CWnd* host, bool applyOnEdit)
    : CPartsBaseDlg(templateId, host) {
    AddTriplet(applyOnEdit ? kApplied : kShownOnly);
}

BOOL CPartsExposureDlg::IsSupported() { return IsPartSupported(kPartExposure, Camera()); }

std::wstring CPartsExposureDlg::ExposureTimeText(double tenthsOfMs, int language, const wchar_t* gap) {
    // Zero or negative values give an empty text rather than a division by zero.
    if (tenthsOfMs <= 0) return {};
    const double ms = tenthsOfMs / 10, s = tenthsOfMs / 10000;
    const bool japanese = language == 0;
    const wchar_t* secWord = japanese ? L"秒" : L"sec";
    const wchar_t* msWord = japanese ? L"ミリ秒" : L"msec";
    // Above 0.9 s the second value is given in seconds. E.g. 50 (5 ms) makes s 0.005, giving
    // "1/200.00sec", the gap and "5.0msec"; 20000 gives "1/0.50sec" and "2.0sec".
    const bool inSeconds = s > kSecondsFrom;
    wchar_t text[128];
    dv::FormatWide(text, std::size(text), L"1/%.2f%s%s%.1f%s", 1 / s, secWord, gap, inSeconds ? s : ms,
                   inSeconds ? secWord : msWord);
    return text;
}

void CPartsExposureDlg::SetTimeText(double tenthsOfMs, const wchar_t* gap) {
    HWND text = ::GetDlgItem(m_hWnd, IDC_PARTS_EXPOSURE_TIME);
    if (!text) return;
    if (IsT2ExposureCamera()) ::ShowWindow(text, SW_SHOW);  // off T2 it stays hidden with its line
    ::SetWindowTextW(text, ExposureTimeText(tenthsOfMs, theApp.m_nLanguage, gap).c_str());
}

void CPartsExposureDlg::UpdateExposureText() {
    if (!IsT2ExposureCamera()) return;
    // Reads the camera's own value, not the record word.
    SetTimeText((double)Camera().GetExposure(), L"\t");
}

void CPartsExposureDlg::FillControls() {
    CCameraUnit& camera = Camera();
    InitSliderSpin(IDC_PARTS_EXPOSURE_SLIDER, IDC_PARTS_EXPOSURE_EDIT, IDC_PARTS_EXPOSURE_SPIN, camera.GetExposureMin(),
                   camera.GetExposureMax(), camera.m_Exposure, kTick);
}

void CPartsExposureDlg::StartRefreshTimer() {
    // Without automatic exposure no timer runs, so the row changes only by hand or through Reload.
    if (Camera().m_AutoIris != kAutoExposure) return;
    SetTimer(kRefreshTimerId, kRefreshMs);
    // Remembered so that OnDestroy kills the timer only when it was started.
    m_refreshRunning = true;
}

BOOL CPartsExposureDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    FillControls();
    UpdateExposureText();
    HideExposureText();
    StartRefreshTimer();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsExposureDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const BOOL handled = CPartsBaseDlg::OnCommand(wp, lp);
    // The base handling runs first, and then the time text follows the new value.
    if (m_bReady && HIWORD(wp) == EN_CHANGE && LOWORD(wp) == IDC_PARTS_EXPOSURE_EDIT) UpdateExposureText();
    return handled;
}

void CPartsExposureDlg::SetDefault() {
    CCameraUnit& camera = Camera();
    camera.m_Exposure = camera.GetDefaultExposure();
    camera.SetExposure(camera.m_Exposure);
    SetSliderPos(IDC_PARTS_EXPOSURE_SPIN, IDC_PARTS_EXPOSURE_SLIDER, camera.m_Exposure);
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_EXPOSURE_EDIT, (UINT)camera.m_Exposure, FALSE);
}

void CPartsExposureDlg::EnableControls(BOOL enable) { EnableItems(kInputs, (int)std::size(kInputs), enable); }

BOOL CPartsExposureDlg::Reload() {
    FillControls();
    return TRUE;
}

void CPartsExposureDlg::OnTimer(UINT_PTR id) {
    if (id != kRefreshTimerId) return CPartsBaseDlg::OnTimer(id);
    // Each tick reads min, max and m_Exposure into the row again.
    Reload();
}

void CPartsExposureDlg::OnDestroy() {
    if (m_refreshRunning) KillTimer(kRefreshTimerId);
    m_refreshRunning = false;
    CPartsBaseDlg::OnDestroy();
}
