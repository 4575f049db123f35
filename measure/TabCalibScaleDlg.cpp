// The scale page of the calibration dialog.
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/CalibSetDlg.h"
#include "measure/MeasureItemsLock.h"
#include "res/ids_tools.h"

namespace {

constexpr int kTextCap = 128;
// The combo index is stored directly as Scale.Type, so this order must stay 0 horizontal, 1
// horizontal and vertical.
constexpr UINT kTypeTexts[] = {IDS_SCALE_TYPE_X, IDS_SCALE_TYPE_XY};
// The selected index is the preset number passed to ScaleBarPresetPos, so this order fixes each
// preset's meaning.
constexpr UINT kPresetTexts[] = {IDS_SCALE_POS_TOP_LEFT, IDS_SCALE_POS_BOTTOM_LEFT, IDS_SCALE_POS_TOP_RIGHT,
                                 IDS_SCALE_POS_BOTTOM_RIGHT, IDS_SCALE_POS_CENTRE};

// Shows the value with two decimals. Setting the edit text raises EN_CHANGE, which is why Fill
// clears m_bInit around these calls.
void ShowReal(CWnd& page, int id, double value) {
    wchar_t text[kTextCap];
    page.SetDlgItemText(id, FormatText(text, L"%.2f", value));
}

}  // namespace

BOOL CTabCalibScaleDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    wchar_t text[kTextCap];
    for (UINT id : kTypeTexts)
        SendDlgItemMessage(IDC_SCALE_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(text, id)));
    for (UINT id : kPresetTexts)
        SendDlgItemMessage(IDC_SCALE_POSITION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(text, id)));
    // Starts on the first preset. CB_SETCURSEL raises no CBN_SELCHANGE, so the bar is not moved.
    SendDlgItemMessage(IDC_SCALE_POSITION, CB_SETCURSEL, 0);
    return TRUE;
}

// Null until the page is initialised, so every handler below returns early and writes nothing
// while the page is being set up.
SCALEPARAM* CTabCalibScaleDlg::Entry() const { return m_bInit ? CurrentScaleEntry() : nullptr; }

void CTabCalibScaleDlg::UpdateUnitLabels(const SCALEPARAM& e) {
    wchar_t unit[kTextCap];
    ScaleUnitName(unit, kTextCap, e.Unit);
    SetDlgItemText(IDC_SCALE_X_UNIT, unit);
    SetDlgItemText(IDC_SCALE_Y_UNIT, unit);
}

// With no entry the edits show 100 and the type shows 0, and the unit labels keep their text.
// m_bInit is restored to its old value rather than set, so a Fill before initialisation leaves the
// page inactive.
void CTabCalibScaleDlg::Fill(const SCALEPARAM* e) {
    CheckDlgButton(IDC_SCALE_SHOW, theApp.m_Scale.ShowScale ? BST_CHECKED : BST_UNCHECKED);
    const int wasInit = m_bInit;
    m_bInit = 0;
    SendDlgItemMessage(IDC_SCALE_POSITION, CB_SETCURSEL, 0);  // the bar stays where it is
    ShowReal(*this, IDC_SCALE_X, e ? e->Scale.Size.x : 100.0);
    ShowReal(*this, IDC_SCALE_Y, e ? e->Scale.Size.y : 100.0);
    SendDlgItemMessage(IDC_SCALE_TYPE, CB_SETCURSEL, e ? e->Scale.Type : 0);
    m_bInit = wasInit;
    if (e) UpdateUnitLabels(*e);
}

BOOL CTabCalibScaleDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    // Both size edits share one handler, which picks the field to write from the control id.
    if (code == EN_CHANGE && (id == IDC_SCALE_X || id == IDC_SCALE_Y)) OnChangeSize(id);
    else if (code == CBN_SELCHANGE && id == IDC_SCALE_TYPE) OnChangeType();
    else if (code == CBN_SELCHANGE && id == IDC_SCALE_POSITION) OnChoosePreset();
    else if (code == BN_CLICKED && id == IDC_SCALE_SHOW) OnShowScale();
    else return CDialog::OnCommand(wp, lp);
    return TRUE;
}

void CTabCalibScaleDlg::OnChangeSize(int id) {
    SCALEPARAM* e = Entry();
    if (!e) return;
    wchar_t text[kTextCap];
    GetDlgItemText(id, text, kTextCap);
    double value = 0.0;
    // Text that ReadReal rejects leaves the bar's length unchanged, so a half-typed number does
    // not clear it.
    if (!ReadReal(text, &value)) return;
    // The lock is held only for the write, after the entry pointer has been fetched under its own
    // lock in CurrentScaleEntry.
    ScopedMeasureItemsLock lock;
    (id == IDC_SCALE_X ? e->Scale.Size.x : e->Scale.Size.y) = value;
}

void CTabCalibScaleDlg::OnChangeType() {
    SCALEPARAM* e = Entry();
    const int type = static_cast<int>(SendDlgItemMessage(IDC_SCALE_TYPE, CB_GETCURSEL));
    // CB_GETCURSEL gives a negative value when nothing is selected; in that case the type is left
    // as it is.
    if (!e || type < 0) return;
    ScopedMeasureItemsLock lock;
    e->Scale.Type = type;
}

void CTabCalibScaleDlg::OnChoosePreset() {
    SCALEPARAM* e = Entry();
    const int preset = static_cast<int>(SendDlgItemMessage(IDC_SCALE_POSITION, CB_GETCURSEL));
    if (!e || preset < 0) return;
    ScopedMeasureItemsLock lock;
    // The preset position is computed from the entry and from the image size held by the page.
    e->Scale.Pos = ScaleBarPresetPos(*e, preset, m_nImageWidth, m_nImageHeight);
}

void CTabCalibScaleDlg::OnShowScale() {
    // ShowScale is an application-wide setting, but it is written only while a current entry
    // exists; the still cameras are redrawn so the change shows.
    if (!Entry()) return;
    theApp.m_Scale.ShowScale = IsDlgButtonChecked(IDC_SCALE_SHOW) == BST_CHECKED ? 1 : 0;
    RedrawStillCameras();
}
