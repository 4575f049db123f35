/*
 * Four small setting parts that show or store single camera settings. The frame-rate part writes
 * -1 and a range text once. The HDR part lists two gain names, selects the stored m_GainMode on
 * Reload and writes the user's pick back. The shutter part lists two shutter texts and then
 * disables the list. The global-reset part mirrors m_GlobalReset in a check box. Each OnInitDialog
 * runs the base initialisation first and sets m_bReady last, and the command handlers write to the
 * camera record only once m_bReady is set.
 */
#include "settings/PartsStoredModesDlg.h"

#include "app/AppTexts.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"

namespace {
constexpr int kNoFrameRate = -1;
constexpr int kTriggerMode = 2;
const wchar_t* const kHdrModes[] = {L"High Gain", L"Low Gain"};
}  // namespace

CPartsFramerateDlg::CPartsFramerateDlg(CWnd* host) : CPartsHiddenDlg(IDD, host) {}

BOOL CPartsFramerateDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_FRAMERATE_EDIT, (UINT)kNoFrameRate, TRUE);
    wchar_t format[kTextMax], text[kTextMax];
    LoadText(format, IDS_SETTINGS_RANGE);
    // Both ends of the range are -1 with empty unit strings, so the range text agrees with the
    // edit.
    FormatText(text, format, kNoFrameRate, L"", kNoFrameRate, L"");
    ::SetDlgItemTextW(m_hWnd, IDC_PARTS_FRAMERATE_RANGE, text);
    m_bReady = 1;
    return TRUE;
}

CPartsHdrmodeDlg::CPartsHdrmodeDlg(CWnd* host) : CPartsHiddenDlg(IDD, host) {}

BOOL CPartsHdrmodeDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_HDR_LIST, CB_RESETCONTENT, 0, 0);
    // The list index is the stored value: entry 0 is "High Gain" and entry 1 is "Low Gain",
    // matching m_GainMode 0 and 1.
    for (const wchar_t* mode : kHdrModes) ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_HDR_LIST, CB_ADDSTRING, 0, (LPARAM)mode);
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsHdrmodeDlg::Reload() {
    const int mode = Camera().m_GainMode;
    // A negative stored mode leaves the list as OnInitDialog left it, with no selection.
    if (mode >= 0) ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_HDR_LIST, CB_SETCURSEL, mode, 0);
    return TRUE;
}

BOOL CPartsHdrmodeDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // Only a selection change in this list is handled here; every other command goes to the base
    // class.
    if (HIWORD(wp) != CBN_SELCHANGE || LOWORD(wp) != IDC_PARTS_HDR_LIST) return CPartsBaseDlg::OnCommand(wp, lp);
    const int entry = (int)::SendDlgItemMessageW(m_hWnd, IDC_PARTS_HDR_LIST, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, and entry >= 0 keeps that out of m_GainMode.
    if (m_bReady && entry >= 0) Camera().m_GainMode = entry;
    return TRUE;
}

CPartsShutterModeDlg::CPartsShutterModeDlg(CWnd* host) : CPartsHiddenDlg(IDD, host) {}

BOOL CPartsShutterModeDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_SHUTTER_LIST, CB_RESETCONTENT, 0, 0);
    for (UINT id : {IDS_SETTINGS_ROLLING_SHUTTER, IDS_SETTINGS_GLOBAL_SHUTTER}) {
        wchar_t text[kTextMax];
        ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_SHUTTER_LIST, CB_ADDSTRING, 0, (LPARAM)LoadText(text, id));
    }
    // The list is filled first and then disabled, and this part has no command handler, so the
    // shutter choice is display only.
    if (HWND list = ::GetDlgItem(m_hWnd, IDC_PARTS_SHUTTER_LIST)) ::EnableWindow(list, FALSE);
    m_bReady = 1;
    return TRUE;
}

CPartsGlobalResetDlg::CPartsGlobalResetDlg(CWnd* host) : CPartsHiddenDlg(IDD, host) {}

BOOL CPartsGlobalResetDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    // Reload runs before the trigger-mode check, so the box shows the stored flag even when it
    // ends up disabled.
    Reload();
    // A display mode of kTriggerMode (2) disables the box; if GetDlgItem finds no control, the
    // inner if skips it.
    if (Camera().m_DisplayMode == kTriggerMode)
        if (HWND box = ::GetDlgItem(m_hWnd, IDC_PARTS_GLOBAL_RESET)) ::EnableWindow(box, FALSE);
    m_bReady = 1;
    return TRUE;
}

BOOL CPartsGlobalResetDlg::Reload() {
    ::CheckDlgButton(m_hWnd, IDC_PARTS_GLOBAL_RESET, Camera().m_GlobalReset ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CPartsGlobalResetDlg::SetDefault() {
    // The record and the box are cleared together; CheckDlgButton sends no click, so OnCommand
    // does not run.
    Camera().m_GlobalReset = 0;
    ::CheckDlgButton(m_hWnd, IDC_PARTS_GLOBAL_RESET, BST_UNCHECKED);
}

BOOL CPartsGlobalResetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) != BN_CLICKED || LOWORD(wp) != IDC_PARTS_GLOBAL_RESET) return CPartsBaseDlg::OnCommand(wp, lp);
    // Only BST_CHECKED stores 1; unchecked and indeterminate both store 0.
    if (m_bReady) Camera().m_GlobalReset = ::IsDlgButtonChecked(m_hWnd, IDC_PARTS_GLOBAL_RESET) == BST_CHECKED ? 1 : 0;
    return TRUE;
}
