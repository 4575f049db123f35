/*
 * Passes the part's save and load clicks to the host window as export and import requests;
 * SendMessageW blocks until the host has handled them.
 */
#include "settings/PartsIniDlg.h"

#include "app/AppMessages.h"
#include "res/ids_settings.h"

CPartsIniDlg::CPartsIniDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsIniDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsIniDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    // Any other command goes to the base part.
    if (HIWORD(wp) != BN_CLICKED || (id != IDC_PARTS_INI_SAVE && id != IDC_PARTS_INI_LOAD))
        return CPartsBaseDlg::OnCommand(wp, lp);
    const UINT message = id == IDC_PARTS_INI_SAVE ? WM_APP_EXPORT_SETTINGS : WM_APP_IMPORT_SETTINGS;
    ::SendMessageW(::GetParent(m_hWnd), message, 0, 0);
    return TRUE;
}
