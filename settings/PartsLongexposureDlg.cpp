/*
 * Keeps the long exposure switch and its time in the camera record and mirrors the switch into one
 * bit of an FPGA register, leaving that register's other bits as they were read.
 */
#include "settings/PartsLongexposureDlg.h"

#include <iterator>

#include "camera/CameraUnit.h"
#include "platform/Clock.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"
#include "mfc/MessageBoxFace.h"

namespace {
constexpr int kMinMs = 1, kMaxMs = 10000, kTick = 100;
constexpr int kInputs[] = {IDC_PARTS_LONGEXP_EDIT, IDC_PARTS_LONGEXP_SPIN};
}  // namespace

CPartsLongexposureDlg::CPartsLongexposureDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsLongexposureDlg::IsSupported() { return IsPartSupported(kPartLongexposure, Camera()); }

void CPartsLongexposureDlg::FillControls() {
    CCameraUnit& camera = Camera();
    // No track bar in this part: InitSliderSpin finds none and sets the spin and the edit.
    InitSliderSpin(0, IDC_PARTS_LONGEXP_EDIT, IDC_PARTS_LONGEXP_SPIN, kMinMs, kMaxMs, camera.m_LongExposureMs, kTick);
    ::CheckDlgButton(m_hWnd, IDC_PARTS_LONGEXP_CHECK, camera.m_LongExposureOn ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CPartsLongexposureDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    // The time's edit and spin are bound to the record's milliseconds with no apply function.
    AddTriplet({0, IDC_PARTS_LONGEXP_EDIT, IDC_PARTS_LONGEXP_SPIN,
                [](CCameraUnit& c) -> int& { return c.m_LongExposureMs; }, nullptr});
    FillControls();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsLongexposureDlg::Reload() {
    FillControls();
    OnLongExposure();
    return TRUE;
}

void CPartsLongexposureDlg::SetDefault() {
    Camera().m_LongExposureMs = kDefaultMs;
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_LONGEXP_EDIT, kDefaultMs, TRUE);
}

// Only the edit and the spin change state; the check box is left as it is.
void CPartsLongexposureDlg::EnableControls(BOOL enable) { EnableItems(kInputs, (int)std::size(kInputs), enable); }

void CPartsLongexposureDlg::ShowRegisterError(const wchar_t* text) { AfxShowMessageBox(m_hWnd, text, AfxGetApp()->m_pszAppName, MB_OK); }

void CPartsLongexposureDlg::OnLongExposure() {
    CCameraUnit& camera = Camera();
    const int on = ::IsDlgButtonChecked(m_hWnd, IDC_PARTS_LONGEXP_CHECK) == BST_CHECKED ? 1 : 0;
    camera.m_LongExposureOn = on;
    int readOk = 0;
    // Only the low 16 bits are kept; with a read of 0x1234, on gives 0x123C and off gives 0x1234
    // again.
    int value = camera.ReadFpgaRegister(kRegister, &readOk) & 0xFFFF;
    if (on) {
        // The start time is the clock's TimeGetTime at the moment of switching on.
        camera.m_LongExposureStart = dv::CurrentClock().TimeGetTime();
        value |= kLongExposureBit;
    } else {
        camera.m_LongExposureStart = 0;
        camera.m_LongExposureBusy = 0;
        value &= 0xFFFF & ~kLongExposureBit;
    }
    // The record's flag and start time are updated before this check, so a failed read still
    // changes them.
    if (!readOk) {
        ShowRegisterError(L"Fpga_ReadRegister");
        return;  // the other bits are unknown: writing them would change them
    }
    if (!camera.WriteFpgaRegister(kRegister, value)) ShowRegisterError(L"Fpga_WriteRegister");
}

BOOL CPartsLongexposureDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == IDC_PARTS_LONGEXP_CHECK) {
        // Clicks that arrive before m_bReady is set are consumed without touching the register.
        if (m_bReady) OnLongExposure();
        return TRUE;
    }
    return CPartsBaseDlg::OnCommand(wp, lp);
}
