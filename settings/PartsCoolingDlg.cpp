/*
 * Defines the cooling and temperature parts, which work on the camera record only. The Peltier
 * level row is registered with no record word or setter and a 0..0 range, and the Peltier switch
 * maps its check box to m_PeltierOn. CPartsTemperatureTextDlg holds a pointer to a record string
 * member and redraws that string into a static on init and on each 1 s tick. The sensor and FPGA
 * parts choose the string and the static id, and the sensor part adds the target temperature edit.
 */
#include "settings/PartsCoolingDlg.h"

#include "camera/CameraUnit.h"
#include "platform/WideFormat.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kPartFpgaTemp = 16;
constexpr int kLevelTick = 16;
}  // namespace

// Three decimals and a degree sign, e.g. 41.5 gives "41.500 °C".
std::wstring FpgaTemperatureText(double celsius) {
    wchar_t text[64];
    dv::FormatWide(text, L"%.3f \u00B0C", celsius);
    return text;
}

CPartsPertierVoltageDlg::CPartsPertierVoltageDlg(CWnd* host) : CPartsHiddenDlg(IDD, host) {}

void CPartsPertierVoltageDlg::FillControls() {
    InitSliderSpin(IDC_PARTS_PELTIER_SLIDER, IDC_PARTS_PELTIER_EDIT, IDC_PARTS_PELTIER_SPIN, 0, 0, 0, kLevelTick);
}

BOOL CPartsPertierVoltageDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    // Nothing is stored or sent: the row only moves its track bar.
    AddTriplet({IDC_PARTS_PELTIER_SLIDER, IDC_PARTS_PELTIER_EDIT, IDC_PARTS_PELTIER_SPIN, nullptr, nullptr});
    FillControls();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsPertierVoltageDlg::Reload() {
    FillControls();
    return TRUE;
}

CPartsPertierDlg::CPartsPertierDlg(CWnd* host) : CPartsHiddenDlg(IDD, host) {}

BOOL CPartsPertierDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    m_bReady = 1;
    return TRUE;
}

// Any positive m_PeltierOn checks the box; 0 or less clears it.
BOOL CPartsPertierDlg::Reload() {
    ::CheckDlgButton(m_hWnd, IDC_PARTS_PELTIER_CHECK, Camera().m_PeltierOn > 0 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

BOOL CPartsPertierDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) != BN_CLICKED || LOWORD(wp) != IDC_PARTS_PELTIER_CHECK) return CPartsBaseDlg::OnCommand(wp, lp);
    // Only a click on the switch is handled here, and it stores 1 or 0.
    if (m_bReady) Camera().m_PeltierOn = ::IsDlgButtonChecked(m_hWnd, IDC_PARTS_PELTIER_CHECK) == BST_CHECKED ? 1 : 0;
    return TRUE;
}

CPartsTemperatureTextDlg::CPartsTemperatureTextDlg(UINT templateId, CWnd* host, int textId,
                                                   std::wstring CCameraUnit::*text)
    : CPartsBaseDlg(templateId, host), m_textId(textId), m_text(text) {}

// The member pointer selects which record string is shown.
void CPartsTemperatureTextDlg::ShowText() { ::SetDlgItemTextW(m_hWnd, m_textId, (Camera().*m_text).c_str()); }

BOOL CPartsTemperatureTextDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    ShowText();
    SetTimer(kTimerId, kPeriodMs);
    m_bReady = 1;
    return TRUE;
}

void CPartsTemperatureTextDlg::OnTimer(UINT_PTR id) {
    if (id != kTimerId) return CPartsBaseDlg::OnTimer(id);
    ShowText();
}

void CPartsTemperatureTextDlg::OnDestroy() {
    // The timer runs from OnInitDialog until the window is destroyed.
    KillTimer(kTimerId);
    CPartsBaseDlg::OnDestroy();
}

CPartsSensorTempDlg::CPartsSensorTempDlg(CWnd* host)
    : CPartsTemperatureTextDlg(IDD, host, IDC_PARTS_SENSOR_TEMP, &CCameraUnit::m_SensorTempText) {}

BOOL CPartsSensorTempDlg::OnInitDialog() {
    CPartsTemperatureTextDlg::OnInitDialog();
    // Cleared around Reload because setting the edit raises EN_CHANGE, which would otherwise write
    // the shown value back into m_TargetTemp.
    m_bReady = 0;
    Reload();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsSensorTempDlg::Reload() {
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_TARGET_TEMP, (UINT)Camera().m_TargetTemp, TRUE);
    return TRUE;
}

BOOL CPartsSensorTempDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) != EN_CHANGE || LOWORD(wp) != IDC_PARTS_TARGET_TEMP) return CPartsBaseDlg::OnCommand(wp, lp);
    BOOL ok = FALSE;
    const int value = (int)::GetDlgItemInt(m_hWnd, IDC_PARTS_TARGET_TEMP, &ok, TRUE);
    // Text that does not parse as a signed integer leaves m_TargetTemp unchanged.
    if (m_bReady && ok) Camera().m_TargetTemp = value;
    return TRUE;
}

CPartsFPGATempDlg::CPartsFPGATempDlg(CWnd* host)
    : CPartsTemperatureTextDlg(IDD, host, IDC_PARTS_FPGA_TEMP, &CCameraUnit::m_FpgaTempText) {}

BOOL CPartsFPGATempDlg::IsSupported() { return IsPartSupported(kPartFpgaTemp, Camera()); }
