/*
 * Runs the grid popup. The interval, X offset and Y offset rows are driven by kGridRows, whose
 * member pointers tie each slider, edit and spin to a field of theApp.m_Grid. A slider move is
 * written into its edit as text, and the edit's EN_CHANGE handler is the one place that stores the
 * value, moves the slider and spin, and asks for a redraw. m_bInit keeps that handler off while
 * the controls are filled at start-up or on defaults. The colour is changed by clicking its
 * painted swatch.
 */
#include "measure/LineSetDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "measure/ColorSwatch.h"
#include "measure/PopupPlacement.h"
#include "res/ids_overlays.h"

namespace {

constexpr int kGridDefaultColour = 0xFF8000;
constexpr int kGridDefaultInterval = 100;
constexpr int kGridMinWidth = 1;
constexpr int kGridMaxWidth = 3;
constexpr int kGridTick = 25;

// One slider row of the popup and the setting it holds.
struct GridRow {
    int slider, edit, spin;
    int minimum, maximum;
    // The GridSettings field this row edits, reached as grid.*value for both reading and writing.
    int GridSettings::*value;
};
constexpr GridRow kGridRows[] = {
    {IDC_GRID_INTERVAL_SLIDER, IDC_GRID_INTERVAL, IDC_GRID_INTERVAL_SPIN, 2, 500, &GridSettings::Interval},
    {IDC_GRID_OFFSET_X_SLIDER, IDC_GRID_OFFSET_X, IDC_GRID_OFFSET_X_SPIN, -250, 250, &GridSettings::OffsetX},
    {IDC_GRID_OFFSET_Y_SLIDER, IDC_GRID_OFFSET_Y, IDC_GRID_OFFSET_Y_SPIN, -250, 250, &GridSettings::OffsetY},
};

// RowOfEdit and RowOfSlider search the table linearly. An id that matches no row gives null, and
// callers treat that as not a grid row.
const GridRow* RowOfEdit(int id) {
    for (const GridRow& r : kGridRows)
        if (r.edit == id) return &r;
    return nullptr;
}

const GridRow* RowOfSlider(HWND slider) {
    // A null handle becomes id 0 instead of being passed to GetDlgCtrlID.
    const int id = slider ? ::GetDlgCtrlID(slider) : 0;
    for (const GridRow& r : kGridRows)
        if (r.slider == id) return &r;
    return nullptr;
}

}  // namespace

void ResetGridDefaults(GridSettings& grid) {
    grid.Color = kGridDefaultColour;
    grid.Interval = kGridDefaultInterval;
    grid.OffsetX = 0;
    grid.OffsetY = 0;
    grid.Width = kGridMinWidth;
    grid.Save = 0;
}

// For example, 0 becomes 1, 2 stays 2 and 5 becomes 3.
int ClampGridWidth(int width) { return std::clamp(width, kGridMinWidth, kGridMaxWidth); }

CLineSetDlg::CLineSetDlg(CWnd* parent) : CToolPopupDlg(IDD, parent, kTolerance) {}

BOOL CLineSetDlg::OnInitDialog() {
    CToolPopupDlg::OnInitDialog();  // placed at the cursor, timer 1224 started
    // Any camera other than 1 is taken as camera 0, so m_nCamera is 0 or 1 when RequestRedraw
    // indexes m_Camera with it.
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    // The controls are filled while m_bInit is still 0, so the EN_CHANGE notifications this sends
    // are not handled as user edits.
    FillControls();
    CheckDlgButton(IDC_GRID_SHOW, theApp.m_Grid.ShowFlg ? BST_CHECKED : BST_UNCHECKED);
    m_bInit = 1;
    return TRUE;
}

// The rows, the width and the save box from the settings.
void CLineSetDlg::FillControls() {
    const GridSettings& grid = theApp.m_Grid;
    for (const GridRow& r : kGridRows)
        InitSliderSpinPair(*this, r.slider, r.edit, r.spin, r.minimum, r.maximum, grid.*r.value, kGridTick);
    // UDM_SETRANGE takes the upper limit in the low word and the lower limit in the high word, so
    // this sets the range 1..3.
    SendDlgItemMessage(IDC_GRID_WIDTH_SPIN, UDM_SETRANGE, 0, MAKELPARAM(kGridMaxWidth, kGridMinWidth));
    SendDlgItemMessage(IDC_GRID_WIDTH_SPIN, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(grid.Width), 0));
    SetDlgItemInt(IDC_GRID_WIDTH, static_cast<UINT>(grid.Width), TRUE);
    CheckDlgButton(IDC_GRID_SAVE, grid.Save ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CLineSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const int code = HIWORD(wp);
    // While m_bInit is 0, edit changes are not handled here and fall through to the base class.
    if (code == EN_CHANGE && m_bInit) {
        if (RowOfEdit(id)) OnRowEdit(id);
        if (id == IDC_GRID_WIDTH) OnWidthEdit();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_GRID_SHOW) {
        theApp.m_Grid.ShowFlg = IsDlgButtonChecked(IDC_GRID_SHOW) == BST_CHECKED ? 1 : 0;
        RequestRedraw();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_GRID_SAVE) {
        theApp.m_Grid.Save = IsDlgButtonChecked(IDC_GRID_SAVE) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_GRID_DEFAULTS) {
        OnDefaults();
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

// A half-typed value ("", "-") is not a number yet and leaves the setting as it is.
void CLineSetDlg::OnRowEdit(int editId) {
    const GridRow* row = RowOfEdit(editId);
    BOOL ok = FALSE;
    // The signed read accepts the negative offsets. ok is FALSE for text that is not a whole
    // number.
    const int value = static_cast<int>(GetDlgItemInt(editId, &ok, TRUE));
    if (!row || !ok) return;
    theApp.m_Grid.*row->value = value;
    SetSliderSpinPos(*this, row->spin, row->slider, value);
    RequestRedraw();
}

void CLineSetDlg::OnWidthEdit() {
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(IDC_GRID_WIDTH, &ok, TRUE));
    if (!ok) return;
    const int width = ClampGridWidth(typed);
    theApp.m_Grid.Width = width;
    // Writing the clamped value back sends another EN_CHANGE, which reads an in-range value and
    // does not write again. For example, typing 7 stores 3, shows 3, and the second pass stores 3
    // once more.
    if (width != typed) SetDlgItemInt(IDC_GRID_WIDTH, static_cast<UINT>(width), TRUE);
    RequestRedraw();
}

void CLineSetDlg::OnDefaults() {
    ResetGridDefaults(theApp.m_Grid);
    m_bInit = 0;  // the edits are rewritten from the settings just set
    FillControls();
    m_bInit = 1;
    // Repaints the colour swatch, since the defaults changed its colour.
    Invalidate(TRUE);
    RequestRedraw();
}

void CLineSetDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    const GridRow* row = bar ? RowOfSlider(bar->m_hWnd) : nullptr;
    if (row && m_bInit) {
        // The position is read from the trackbar rather than taken from `pos`, which WM_HSCROLL
        // fills only for the thumb-drag codes.
        const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
        SetDlgItemInt(row->edit, static_cast<UINT>(value), TRUE);  // the edit's change stores it
    }
    CToolPopupDlg::OnHScroll(code, pos, bar);
}

// A right click does not end the grid popup.
BOOL CLineSetDlg::PreTranslateMessage(MSG* msg) { return CDialog::PreTranslateMessage(msg); }

void CLineSetDlg::OnLButtonUp(UINT flags, CPoint pt) {
    // The base handling runs first. Only a release over the colour swatch goes on to open the
    // picker.
    CToolPopupDlg::OnLButtonUp(flags, pt);
    if (!SwatchHit(*this, IDC_GRID_COLOR, POINT{pt.x, pt.y})) return;
    COLORREF colour = static_cast<COLORREF>(theApp.m_Grid.Color);
    // When the picker returns false, the colour and the display stay as they were.
    if (!g_pfnPickSwatchColour(this, &colour)) return;
    theApp.m_Grid.Color = static_cast<int>(colour);
    Invalidate(TRUE);
    RequestRedraw();
}

void CLineSetDlg::OnPaint() {
    CPaintDC dc(this);
    PaintSwatch(*this, dc.m_hDC, IDC_GRID_COLOR, static_cast<COLORREF>(theApp.m_Grid.Color));
}

void CLineSetDlg::RequestRedraw() {
    if (theApp.m_Camera[m_nCamera].m_DisplayMode == 1) return;
    CWnd* main = AfxGetMainWnd();
    // SendMessage waits until the main window has handled the redraw, so each change is drawn
    // before the handler returns.
    if (main && main->m_hWnd) main->SendMessage(WM_APP_REDRAW_CAMERA, static_cast<WPARAM>(m_nCamera), 0);
}
