// The calibration page of the calibration dialog.
#include <cmath>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/CalibSetDlg.h"
#include "measure/MeasureItemsLock.h"
#include "res/ids_tools.h"
#include "res/ids_view.h"

namespace {

constexpr int kTextCap = 128;
constexpr int kUnits = 4;
constexpr int kMinDecimals = 1;
constexpr int kMaxDecimals = 9;

bool Checked(HWND dlg, int id) { return ::IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

}  // namespace

// Moves the chain cursor to m_Scale.Select and returns the node under it. If Select runs past the
// end, SetPos leaves the cursor on the last entry, so that entry is returned. An empty chain gives
// null. The lock covers only the cursor move, not the use of the pointer.
SCALEPARAM* CurrentScaleEntry() {
    ScopedMeasureItemsLock lock;
    CScaleChain& chain = theApp.m_scaleChain;
    chain.SetPos(theApp.m_Scale.Select);
    return chain.m_pCur;
}

void ScaleUnitName(wchar_t* text, size_t cap, int unit) {
    // A unit outside 0..3 falls back to unit 0; otherwise the string at IDS_VIEW_UNIT_UM plus the
    // unit is loaded.
    LoadText(text, cap, IDS_VIEW_UNIT_UM + static_cast<UINT>(unit >= 0 && unit < kUnits ? unit : 0));
}

// Sends a redraw to the current camera and, with two cameras, to the other one. Cameras whose
// display mode is 1 are skipped.
void RedrawStillCameras() {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return;
    // Any camera value other than 1 counts as camera 0, so the other camera is always 1 - current,
    // that is 0 or 1.
    const int current = theApp.m_nCurCamera == 1 ? 1 : 0;
    if (theApp.m_Camera[current].m_DisplayMode != 1) main->SendMessage(WM_APP_REDRAW_CAMERA, current, 0);
    const int other = 1 - current;
    if (theApp.m_bTwoCameras && theApp.m_Camera[other].m_DisplayMode != 1)
        main->SendMessage(WM_APP_REDRAW_CAMERA, other, 0);
}

BOOL CTabCalibrationDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    wchar_t text[kTextCap];
    for (int unit = 0; unit < kUnits; ++unit) {
        ScaleUnitName(text, kTextCap, unit);
        SendDlgItemMessage(IDC_CALIB_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // Decimals run 1..9 through the spin control. The edit itself is read without clamping in
    // OnChangeDecimals.
    SendDlgItemMessage(IDC_CALIB_DECIMALS_SPIN, UDM_SETRANGE32, kMinDecimals, kMaxDecimals);
    return TRUE;
}

SCALEPARAM* CTabCalibrationDlg::Entry() const { return m_bInit ? CurrentScaleEntry() : nullptr; }

void CTabCalibrationDlg::ShowReal(int id, double value) {
    wchar_t text[kTextCap];
    SetDlgItemText(id, FormatText(text, L"%.2f", value));
}

void CTabCalibrationDlg::Fill(const SCALEPARAM* e) {
    CheckDlgButton(IDC_CALIB_SHOW_CROSS, theApp.m_Scale.ShowCAL ? BST_CHECKED : BST_UNCHECKED);
    const int wasInit = m_bInit;
    m_bInit = 0;  // the controls follow the entry; their change handlers stay out of it meanwhile
    ShowReal(IDC_CALIB_X, e ? e->x : 10.0);
    ShowReal(IDC_CALIB_Y, e ? e->y : 10.0);
    SendDlgItemMessage(IDC_CALIB_UNIT, CB_SETCURSEL, e ? e->Unit : 0);
    // The spin and its edit are both set; the EN_CHANGE from SetDlgItemInt finds m_bInit cleared,
    // so it does not write back.
    SendDlgItemMessage(IDC_CALIB_DECIMALS_SPIN, UDM_SETPOS32, 0, e ? e->Da : 1);
    SetDlgItemInt(IDC_CALIB_DECIMALS, static_cast<UINT>(e ? e->Da : 1), TRUE);
    m_bInit = wasInit;
    if (e) UpdateCalibrationText(*e);
}

// Under one lock, LinkCalibration gives the units per pixel for the link state. They are copied
// with the unit and the decimals into the prototype item and, in mode 1, into the item being
// created. The calibration text is refreshed after the lock is released.
void CTabCalibrationDlg::ApplyCalibration(SCALEPARAM& e) {
    {
        ScopedMeasureItemsLock lock;
        const CalibrationUnits u = LinkCalibration(e, m_bLinkX, m_bLinkY);
        CMeasureWorkspace& ws = theApp.m_workspace;
        // The second slot is null outside mode 1 and is skipped by the loop.
        CMeasureBase* targets[] = {&ws.m_proto, ws.m_nMode == 1 ? ws.m_pNew : nullptr};
        for (CMeasureBase* item : targets) {
            if (!item) continue;
            // A non-finite unit is not copied, so the items keep their previous units per pixel
            // for that axis.
            if (std::isfinite(u.x)) item->m_dUnitX = u.x;
            if (std::isfinite(u.y)) item->m_dUnitY = u.y;
            item->m_nUnit = e.Unit;
            item->m_nDecimals = e.Da;
        }
    }
    UpdateCalibrationText(e);
}

void CTabCalibrationDlg::UpdateCalibrationText(const SCALEPARAM& e) {
    const CalibrationUnits u = CalibrationOf(e, m_bLinkX, m_bLinkY);
    wchar_t unit[kTextCap], text[kTextCap];
    ScaleUnitName(unit, kTextCap, e.Unit);
    FormatCalibrationText(text, kTextCap, L"X", u.x, unit, e.Da);
    SetDlgItemText(IDC_CALIB_X_TEXT, text);
    FormatCalibrationText(text, kTextCap, L"Y", u.y, unit, e.Da);
    SetDlgItemText(IDC_CALIB_Y_TEXT, text);
    SetDlgItemText(IDC_CALIB_X_UNIT, unit);
    SetDlgItemText(IDC_CALIB_Y_UNIT, unit);
}

BOOL CTabCalibrationDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    if (code == EN_CHANGE && id == IDC_CALIB_X) OnChangeX();
    else if (code == EN_CHANGE && id == IDC_CALIB_Y) OnChangeY();
    else if (code == EN_CHANGE && id == IDC_CALIB_DECIMALS) OnChangeDecimals();
    else if (code == CBN_SELCHANGE && id == IDC_CALIB_UNIT) OnChangeUnit();
    else if (code == BN_CLICKED && (id == IDC_CALIB_LINK_X || id == IDC_CALIB_LINK_Y)) OnLink(id);
    else if (code == BN_CLICKED && id == IDC_CALIB_SHOW_CROSS) OnShowCross();
    else return CDialog::OnCommand(wp, lp);
    return TRUE;
}

void CTabCalibrationDlg::OnChangeX() {
    SCALEPARAM* e = Entry();
    if (!e) return;
    wchar_t text[kTextCap];
    GetDlgItemText(IDC_CALIB_X, text, kTextCap);
    double value = 0.0;
    if (!ReadLength(text, &value)) return;  // no length: the entry keeps its own
    {
        ScopedMeasureItemsLock lock;
        // The lock is held only for the write, because ApplyCalibration takes its own lock.
        e->x = value;
    }
    if (m_bLinkX) ShowReal(IDC_CALIB_Y, e->x);  // its change handler stores it into y
    ApplyCalibration(*e);
}

void CTabCalibrationDlg::OnChangeY() {
    SCALEPARAM* e = Entry();
    if (!e) return;
    wchar_t text[kTextCap];
    GetDlgItemText(IDC_CALIB_Y, text, kTextCap);
    double value = 0.0;
    if (!ReadLength(text, &value)) return;
    {
        ScopedMeasureItemsLock lock;
        e->y = value;
    }
    if (m_bLinkY) ShowReal(IDC_CALIB_X, e->y);
    ApplyCalibration(*e);
}

void CTabCalibrationDlg::OnChangeUnit() {
    SCALEPARAM* e = Entry();
    if (!e) return;
    const int unit = static_cast<int>(SendDlgItemMessage(IDC_CALIB_UNIT, CB_GETCURSEL));
    // This rejects CB_ERR and any index outside the four units loaded in OnInitDialog.
    if (unit < 0 || unit >= kUnits) return;
    {
        ScopedMeasureItemsLock lock;
        e->Unit = unit;
    }
    ApplyCalibration(*e);
}

void CTabCalibrationDlg::OnChangeDecimals() {
    SCALEPARAM* e = Entry();
    if (!e) return;
    BOOL ok = FALSE;
    // The value is read signed; ok is FALSE when the text is not a whole number, and then Da is
    // left as it is.
    const int da = static_cast<int>(GetDlgItemInt(IDC_CALIB_DECIMALS, &ok, TRUE));
    if (!ok) return;
    {
        ScopedMeasureItemsLock lock;
        e->Da = da;
    }
    ApplyCalibration(*e);
}

void CTabCalibrationDlg::OnLink(int id) {
    const int other = id == IDC_CALIB_LINK_X ? IDC_CALIB_LINK_Y : IDC_CALIB_LINK_X;
    // At most one link stays on. For example, with X linked, ticking Y unticks X, which leaves
    // m_bLinkX false and m_bLinkY true.
    if (Checked(m_hWnd, id) && Checked(m_hWnd, other)) CheckDlgButton(other, BST_UNCHECKED);
    m_bLinkX = Checked(m_hWnd, IDC_CALIB_LINK_X);
    m_bLinkY = Checked(m_hWnd, IDC_CALIB_LINK_Y);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CALIB_Y), !m_bLinkX);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CALIB_X), !m_bLinkY);
    SCALEPARAM* e = Entry();
    if (!e) return;
    wchar_t text[kTextCap];
    double value = 0.0;
    // With X linked, y takes the number in the X edit, and the Y edit then shows the entry's x. If
    // the X text does not parse, y keeps its value.
    if (m_bLinkX) {
        GetDlgItemText(IDC_CALIB_X, text, kTextCap);
        if (ReadLength(text, &value)) {
            ScopedMeasureItemsLock lock;
            e->y = value;
        }
        ShowReal(IDC_CALIB_Y, e->x);
    } else if (m_bLinkY) {
        GetDlgItemText(IDC_CALIB_Y, text, kTextCap);
        if (ReadLength(text, &value)) {
            ScopedMeasureItemsLock lock;
            e->x = value;
        }
        ShowReal(IDC_CALIB_X, e->y);
    }
    UpdateCalibrationText(*e);
    ApplyCalibration(*e);
}

void CTabCalibrationDlg::OnShowCross() {
    if (!Entry()) return;
    // ShowCAL is application-wide, but it is written only while a current entry exists, followed
    // by a redraw of the still cameras.
    theApp.m_Scale.ShowCAL = Checked(m_hWnd, IDC_CALIB_SHOW_CROSS) ? 1 : 0;
    RedrawStillCameras();
}
