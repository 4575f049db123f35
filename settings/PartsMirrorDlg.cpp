/*
 * Shows the camera record's two mirror flags as check boxes and applies each click through
 * ApplyMirror.
 */
#include "settings/PartsMirrorDlg.h"

#include "app/AppMessages.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/CameraValues.h"

CPartsMirrorDlg::CPartsMirrorDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

void CPartsMirrorDlg::ShowMirrors() {
    CCameraUnit& camera = Camera();
    ::CheckDlgButton(m_hWnd, IDC_PARTS_MIRROR_V, camera.m_MirrorV ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_PARTS_MIRROR_H, camera.m_MirrorH ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CPartsMirrorDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    ShowMirrors();
    if (HWND h = ::GetDlgItem(m_hWnd, IDC_PARTS_MIRROR_H)) ::EnableWindow(h, Camera().CanMirrorH() ? TRUE : FALSE);
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsMirrorDlg::Reload() {
    ShowMirrors();
    return TRUE;
}

void CPartsMirrorDlg::SetDefault() {
    CCameraUnit& camera = Camera();
    // The record takes the defaults first; the camera is then set from the record and the boxes
    // are redrawn from it.
    camera.m_MirrorV = camera.GetDefaultMirrorV();
    camera.m_MirrorH = DefaultMirrorH(camera);
    camera.SetMirrorV(camera.m_MirrorV);
    camera.SetMirrorH(camera.m_MirrorH);
    ShowMirrors();
}

void CPartsMirrorDlg::OnMirror(bool vertical) {
    const int id = vertical ? IDC_PARTS_MIRROR_V : IDC_PARTS_MIRROR_H;
    const int on = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
    // WM_APP_MIRROR_CHANGED goes out only when ApplyMirror returns true; a false result leaves the
    // host untold.
    if (ApplyMirror(Camera(), vertical, on)) ::SendMessageW(::GetParent(m_hWnd), WM_APP_MIRROR_CHANGED, 0, 0);
}

BOOL CPartsMirrorDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (HIWORD(wp) == BN_CLICKED && (id == IDC_PARTS_MIRROR_V || id == IDC_PARTS_MIRROR_H)) {
        // Clicks that arrive before OnInitDialog has set m_bReady are consumed without changing
        // the camera.
        if (m_bReady) OnMirror(id == IDC_PARTS_MIRROR_V);
        return TRUE;
    }
    return CPartsBaseDlg::OnCommand(wp, lp);
}
