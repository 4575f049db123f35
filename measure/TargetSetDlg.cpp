/*
 * Runs the modeless target overlay settings dialog. Each control writes into theApp.m_Target as
 * soon as it changes, with no apply step. Two tables map check boxes and drop-down lists to
 * TargetSettings fields by member pointer, so filling and handling share one mapping. A timer
 * copies the centre from the settings back into the X and Y edits when it changes elsewhere, and
 * m_ptCenter remembers what the edits last showed. OnInitDialog also registers CloseAndDelete with
 * the main dialog.
 */
#include "measure/TargetSetDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "measure/ColorSwatch.h"
#include "measure/ModelessDialog.h"
#include "measure/PenStyleList.h"
#include "measure/PopupPlacement.h"
#include "platform/WideFormat.h"
#include "res/ids_overlays.h"

namespace {

// Units 0..3 get metric names from TargetUnitName; unit 4 falls outside that range and gets
// "pixel".
constexpr int kTargetUnits = 5;

// A check box and the setting it writes.
struct TargetBox {
    int id;
    int TargetSettings::*value;
};
// Adding a check box needs one row here: FillBoxes and OnCommand both walk this table.
constexpr TargetBox kTargetBoxes[] = {
    {IDC_TARGET_SHOW_TEXT, &TargetSettings::ShowText},     {IDC_TARGET_SHOW_LINE, &TargetSettings::ShowCrossLine},
    {IDC_TARGET_SHOW_CIRCLE, &TargetSettings::ShowCircle}, {IDC_TARGET_NO_CENTRE, &TargetSettings::DrawCenter},
    {IDC_TARGET_SHOW_PITCH, &TargetSettings::ShowPitch},   {IDC_TARGET_SAVE, &TargetSettings::SaveFlg},
};

// A drop-down list and the setting its selection writes.
struct TargetList {
    int id;
    int TargetSettings::*value;
};
// The list index is stored as the setting's value, so each list's item order fixes the values.
// Units are added in index order by FillLists.
constexpr TargetList kTargetLists[] = {
    {IDC_TARGET_LINE_STYLE, &TargetSettings::LinePenStyle},
    {IDC_TARGET_CIRCLE_STYLE, &TargetSettings::CirclePenStyle},
    {IDC_TARGET_UNIT, &TargetSettings::Unit},
};

// A linear search; it gives null when the id is not a check box, and OnCommand then tries the
// lists and the edits.
const TargetBox* BoxOf(int id) {
    for (const TargetBox& b : kTargetBoxes)
        if (b.id == id) return &b;
    return nullptr;
}

const TargetList* ListOf(int id) {
    for (const TargetList& l : kTargetLists)
        if (l.id == id) return &l;
    return nullptr;
}

// The range is set before the position.
void SetSpin(CWnd& dlg, int spinId, int minimum, int maximum, int position) {
    dlg.SendDlgItemMessage(spinId, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    dlg.SendDlgItemMessage(spinId, UDM_SETPOS32, 0, position);
}

}  // namespace

// The count is kept in 1..kTargetMaxCircles. For example, 0 becomes 1, and anything above the
// maximum becomes kTargetMaxCircles.
int ClampCircleCount(int count) { return std::clamp(count, 1, kTargetMaxCircles); }

// The pitch has a floor of 1 and no ceiling; for example, -5 becomes 1.
int ClampCirclePitch(int pitch) { return std::max(pitch, 1); }

// Unit 1 gives "mm" and unit 3 gives a bare "m". Negative units and units above 3 give "pixel".
void TargetUnitName(wchar_t* text, size_t cap, int unit) {
    static const wchar_t* const kPrefix[] = {L"u", L"m", L"c", L""};
    if (unit < 0 || unit > 3) {
        dv::FormatWide(text, cap, L"%s", L"pixel");
        return;
    }
    dv::FormatWide(text, cap, L"%sm", kPrefix[unit]);
}

CTargetSetDlg::CTargetSetDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Destroys the window if it still exists, so deleting the object does not leave an orphaned
// dialog.
CTargetSetDlg::~CTargetSetDlg() {
    if (m_hWnd) DestroyWindow();
}

// Static with the app as its only argument, so it fits the s_pfnCloseTargetSet pointer that
// OnInitDialog installs.
void CTargetSetDlg::CloseAndDelete(CMeasureApp& app) { CloseModeless(app.m_pTargetSetDlg); }

BOOL CTargetSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlacePopupAboveLeftOfCursor(*this);
    FillLists();
    FillBoxes();
    FillNumbers();
    // Starting equal to the settings means the first timer tick rewrites neither edit.
    m_ptCenter = theApp.m_Target.Pos;
    CMainDlg::s_pfnCloseTargetSet = CloseAndDelete;
    SetTimer(kTargetTimer, kTargetTimerMs);
    // Set last: until then OnCommand passes everything to CDialog, so the EN_CHANGE raised by the
    // SetDlgItemInt calls in FillNumbers is not written back.
    m_bInit = 1;
    return TRUE;
}

void CTargetSetDlg::FillLists() {
    FillPenStyleList(*this, IDC_TARGET_LINE_STYLE, theApp.m_Target.LinePenStyle);
    FillPenStyleList(*this, IDC_TARGET_CIRCLE_STYLE, theApp.m_Target.CirclePenStyle);
    // The unit list is emptied first, so filling it again does not duplicate the entries.
    SendDlgItemMessage(IDC_TARGET_UNIT, CB_RESETCONTENT);
    for (int unit = 0; unit < kTargetUnits; ++unit) {
        wchar_t name[16];
        TargetUnitName(name, 16, unit);
        SendDlgItemMessage(IDC_TARGET_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    for (const TargetList& l : kTargetLists)
        SendDlgItemMessage(l.id, CB_SETCURSEL, static_cast<WPARAM>(theApp.m_Target.*l.value));
}

void CTargetSetDlg::FillBoxes() {
    for (const TargetBox& b : kTargetBoxes)
        CheckDlgButton(b.id, theApp.m_Target.*b.value ? BST_CHECKED : BST_UNCHECKED);
}

void CTargetSetDlg::FillNumbers() {
    const TargetSettings& t = theApp.m_Target;
    // The count spin runs 1..kTargetMaxCircles and the centre spins run 0..kTargetMaxPos; the
    // pitch has no spin.
    SetSpin(*this, IDC_TARGET_COUNT_SPIN, 1, kTargetMaxCircles, t.CircleNum);
    SetSpin(*this, IDC_TARGET_X_SPIN, 0, kTargetMaxPos, t.Pos.x);
    SetSpin(*this, IDC_TARGET_Y_SPIN, 0, kTargetMaxPos, t.Pos.y);
    SetDlgItemInt(IDC_TARGET_COUNT, static_cast<UINT>(t.CircleNum), TRUE);
    SetDlgItemInt(IDC_TARGET_PITCH, static_cast<UINT>(t.Interval), TRUE);
    SetDlgItemInt(IDC_TARGET_X, static_cast<UINT>(t.Pos.x), TRUE);
    SetDlgItemInt(IDC_TARGET_Y, static_cast<UINT>(t.Pos.y), TRUE);
}

BOOL CTargetSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const int code = HIWORD(wp);
    if (!m_bInit) return CDialog::OnCommand(wp, lp);
    // A check box writes 1 or 0 into its field on a click; other notifications from it fall
    // through.
    if (const TargetBox* b = BoxOf(id); b && code == BN_CLICKED) {
        theApp.m_Target.*b->value = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    if (const TargetList* l = ListOf(id); l && code == CBN_SELCHANGE) {
        const int sel = static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
        // A negative selection (CB_ERR) leaves the setting unchanged.
        if (sel >= 0) theApp.m_Target.*l->value = sel;
        return TRUE;
    }
    // Every EN_CHANGE is sent to OnEdit, which ignores ids it does not handle.
    if (code == EN_CHANGE) {
        OnEdit(id);
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

// Each edit writes its integer; the count and the pitch are kept where drawing stays bounded,
// the centre is not clamped (a centre dragged far out on a large sensor keeps its place).
void CTargetSetDlg::OnEdit(int id) {
    BOOL ok = FALSE;
    // A text that is not a signed whole number leaves every setting unchanged.
    const int value = static_cast<int>(GetDlgItemInt(id, &ok, TRUE));
    if (!ok) return;
    TargetSettings& t = theApp.m_Target;
    switch (id) {
    case IDC_TARGET_COUNT: t.CircleNum = ClampCircleCount(value); break;
    case IDC_TARGET_PITCH: t.Interval = ClampCirclePitch(value); break;
    // m_ptCenter follows the typed value, so the timer does not write the edit back while the user
    // is typing in it.
    case IDC_TARGET_X: t.Pos.x = m_ptCenter.x = value; break;
    case IDC_TARGET_Y: t.Pos.y = m_ptCenter.y = value; break;
    default: break;
    }
}

// Only an axis whose setting differs from m_ptCenter is pushed. The EN_CHANGE raised by
// SetDlgItemInt sends the same value back through OnEdit, which leaves it unchanged.
void CTargetSetDlg::OnTimer(UINT_PTR id) {
    if (id != kTargetTimer) {
        CDialog::OnTimer(id);
        return;
    }
    const POINT pos = theApp.m_Target.Pos;
    if (pos.x != m_ptCenter.x) {
        m_ptCenter.x = pos.x;
        SetDlgItemInt(IDC_TARGET_X, static_cast<UINT>(pos.x), TRUE);
    }
    if (pos.y != m_ptCenter.y) {
        m_ptCenter.y = pos.y;
        SetDlgItemInt(IDC_TARGET_Y, static_cast<UINT>(pos.y), TRUE);
    }
}

void CTargetSetDlg::OnLButtonUp(UINT flags, CPoint pt) {
    CDialog::OnLButtonUp(flags, pt);
    // The mouse point already arrives in client coordinates, which is what SwatchHit is given
    // here.
    const POINT client{pt.x, pt.y};
    // Each swatch is tested separately, and a hit opens the colour picker for that colour.
    if (SwatchHit(*this, IDC_TARGET_LINE_COLOR, client)) PickColour(&theApp.m_Target.LineColor);
    if (SwatchHit(*this, IDC_TARGET_CIRCLE_COLOR, client)) PickColour(&theApp.m_Target.CircleColor);
}

void CTargetSetDlg::PickColour(int* colour) {
    // The colour is kept as an int in the settings. If the picker returns false, the colour and
    // the display are left as they are.
    COLORREF c = static_cast<COLORREF>(*colour);
    if (!g_pfnPickSwatchColour(this, &c)) return;
    *colour = static_cast<int>(c);
    // The whole client area is repainted, so OnPaint draws the swatches in their new colours.
    Invalidate(TRUE);
}

// Only the two swatches are painted here; the rest is drawn by the controls themselves.
void CTargetSetDlg::OnPaint() {
    CPaintDC dc(this);
    PaintSwatch(*this, dc.m_hDC, IDC_TARGET_LINE_COLOR, static_cast<COLORREF>(theApp.m_Target.LineColor));
    PaintSwatch(*this, dc.m_hDC, IDC_TARGET_CIRCLE_COLOR, static_cast<COLORREF>(theApp.m_Target.CircleColor));
}

// Enter ends the dialog, "閉じる" and Escape destroy it; both tell the main dialog.
void CTargetSetDlg::OnOK() {
    // The timer is stopped before the window closes, so no tick writes into a closing dialog.
    KillTimer(kTargetTimer);
    EndDialog(IDOK);
    NotifyClosed();
}

void CTargetSetDlg::OnCancel() {
    KillTimer(kTargetTimer);
    DestroyWindow();
    NotifyClosed();
}

void CTargetSetDlg::NotifyClosed() {
    CWnd* main = AfxGetMainWnd();
    // The message goes to the top-level ancestor of the parent when the parent has a window, and
    // otherwise to the main window.
    HWND target = m_pParentWnd && m_pParentWnd->m_hWnd ? ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT) : nullptr;
    if (!target && main) target = main->m_hWnd;
    if (target) ::SendMessageW(target, WM_APP_TARGET_SET_CLOSED, 1, 0);
}
