/*
 * Reads the T2 head's short exposure mode into a check box at start and writes each click back to
 * the head, telling the host which way the mode went.
 */
#include "settings/PartsShortExposureModeDlg.h"

#include "app/AppMessages.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kPartShortExposure = 11;

void TellHost(HWND part, bool on) {
    ::SendMessageW(::GetParent(part), WM_APP_SHORT_EXPOSURE_MODE, on ? 0 : 1, 0);
}
}  // namespace

CPartsShortExposureModeDlg::CPartsShortExposureModeDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsShortExposureModeDlg::IsSupported() { return IsPartSupported(kPartShortExposure, Camera()); }

BOOL CPartsShortExposureModeDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    int mode = 0;
    // When there is no T2 head or the read fails, the box stays as created and the host is not
    // told.
    if (CTavrelU3T2Base* t2 = T2(); t2 && t2->GetShortExposureMode(&mode)) {
        ::CheckDlgButton(m_hWnd, IDC_PARTS_SHORT_EXPOSURE, mode ? BST_CHECKED : BST_UNCHECKED);
        // Only a mode found on is reported here; a mode found off sends nothing.
        if (mode) TellHost(m_hWnd, true);
    }
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsShortExposureModeDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) != BN_CLICKED || LOWORD(wp) != IDC_PARTS_SHORT_EXPOSURE) return CPartsBaseDlg::OnCommand(wp, lp);
    if (!m_bReady) return TRUE;
    const bool on = ::IsDlgButtonChecked(m_hWnd, IDC_PARTS_SHORT_EXPOSURE) == BST_CHECKED;
    if (CTavrelU3T2Base* t2 = T2()) t2->SetShortExposureMode(on ? 1 : 0);
    // The host is told even when there is no T2 head.
    TellHost(m_hWnd, on);
    return TRUE;
}
