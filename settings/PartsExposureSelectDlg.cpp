/*
 * A settings part that shows the camera exposure as a drop-down list whose selected entry index is
 * the exposure value itself. A selection change is checked against the camera's exposure limits,
 * sent to the camera and stored in m_Exposure, and Reload selects the entry that matches
 * m_Exposure. Under automatic exposure a 500 ms timer calls Reload, so the list keeps showing the
 * current m_Exposure. OnDestroy stops that timer. m_bReady is set only at the end of OnInitDialog,
 * so selection notices that arrive before then do nothing.
 */
#include "settings/PartsExposureSelectDlg.h"

#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kAutoExposure = 1;
}

BEGIN_MESSAGE_MAP(CPartsExposureSelectDlg, CPartsBaseDlg)
    ON_CBN_SELCHANGE(IDC_PARTS_EXPOSURE_LIST, &CPartsExposureSelectDlg::OnSelChange)
END_MESSAGE_MAP()

CPartsExposureSelectDlg::CPartsExposureSelectDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsExposureSelectDlg::IsSupported() { return IsPartSupported(kPartExposureSelect, Camera()); }

BOOL CPartsExposureSelectDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    // The refresh timer runs only under automatic exposure. m_refreshRunning records that it was
    // set, so OnDestroy kills only a timer that exists.
    if (Camera().m_AutoIris == kAutoExposure) {
        SetTimer(kRefreshTimerId, kRefreshMs);
        m_refreshRunning = true;
    }
    m_bReady = 1;
    return TRUE;
}

void CPartsExposureSelectDlg::OnSelChange() {
    if (!m_bReady) return;
    const int index = (int)::SendDlgItemMessageW(m_hWnd, IDC_PARTS_EXPOSURE_LIST, CB_GETCURSEL, 0, 0);
    CCameraUnit& camera = Camera();
    // Because the index is the exposure, an index outside GetExposureMin..GetExposureMax is
    // dropped. The -1 that CB_GETCURSEL returns for no selection is also dropped whenever the
    // minimum is 0 or more.
    if (index < camera.GetExposureMin() || index > camera.GetExposureMax()) return;
    camera.SetExposure(index);
    camera.m_Exposure = index;
}

BOOL CPartsExposureSelectDlg::Reload() {
    ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_EXPOSURE_LIST, CB_SETCURSEL, (WPARAM)Camera().m_Exposure, 0);
    return TRUE;
}

void CPartsExposureSelectDlg::SetDefault() {
    Camera().m_Exposure = Camera().GetDefaultExposure();
    Reload();
}

void CPartsExposureSelectDlg::EnableControls(BOOL enable) {
    if (HWND list = ::GetDlgItem(m_hWnd, IDC_PARTS_EXPOSURE_LIST)) ::EnableWindow(list, enable);
}

void CPartsExposureSelectDlg::OnTimer(UINT_PTR id) {
    // Other timer IDs go to the base class.
    if (id != kRefreshTimerId) return CPartsBaseDlg::OnTimer(id);
    Reload();
}

void CPartsExposureSelectDlg::OnDestroy() {
    if (m_refreshRunning) KillTimer(kRefreshTimerId);
    m_refreshRunning = false;
    CPartsBaseDlg::OnDestroy();
}
