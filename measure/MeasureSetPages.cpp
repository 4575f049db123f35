/*
 * Drives every page through one pattern. Bind lists the page's controls with pointers into the
 * application's settings, and the common handlers rebuild that list for each message, so a page
 * writes straight into the settings with no copy to apply later. OnInitDialog fills the page's own
 * lists, shows the bound values and only then sets m_bInit, which lets later edits, list choices
 * and most box clicks write through. Clicks on a swatch or font frame, and the font buttons, open
 * the pickers and repaint the page; Enter and Escape are forwarded to the parent dialog.
 */
#include "measure/MeasureSetPages.h"

#include <commctrl.h>

#include <algorithm>

#include "app/MeasureApp.h"
#include "measure/CalibSetDlg.h"
#include "measure/ColorSwatch.h"
#include "measure/FontSwatch.h"
#include "measure/MeasureItemsLock.h"
#include "measure/PenStyleList.h"
#include "res/ids_measure_set.h"

namespace {

constexpr int kMaxItemWidth = 20;     // measurement and cross-line pens
constexpr int kMaxOverlayWidth = 5;   // grid, scale bar and sight-circle pens
constexpr int kMaxResultRows = 1000;  // rows of the measurement result list
const wchar_t kCountMark[] = L"+";

// The two overloads let Bind name a setting whether it is stored as COLORREF or as int; ColourSlot
// then reads and writes through whichever pointer is set.
ColourSlot Slot(COLORREF& c) { return ColourSlot{&c, nullptr}; }
ColourSlot Slot(int& c) { return ColourSlot{nullptr, &c}; }

UINT Checked(int value) { return value ? BST_CHECKED : BST_UNCHECKED; }

}  // namespace

// --- The common page ---

BOOL CMeasureSetPage::OnInitDialog() {
    CDialog::OnInitDialog();
    FillLists();
    PageBindings b;
    Bind(b);
    ShowSettings(b);
    m_bInit = 1;
    return TRUE;
}

void CMeasureSetPage::ShowSettings(const PageBindings& b) {
    // Writing the edits here raises EN_CHANGE, which OnCommand ignores while m_bInit is still 0.
    // Each spin is bound to its edit and given its range before its position, and the edit is
    // written signed.
    for (const auto& n : b.numbers) {
        SendDlgItemMessage(n.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, n.edit)));
        SendDlgItemMessage(n.spin, UDM_SETRANGE32, static_cast<WPARAM>(n.minimum), n.maximum);
        SendDlgItemMessage(n.spin, UDM_SETPOS32, 0, *n.value);
        SetDlgItemInt(n.edit, static_cast<UINT>(*n.value), TRUE);
    }
    // The stored value is used directly as the item index; an index past the list gets CB_ERR.
    for (const auto& l : b.lists) SendDlgItemMessage(l.id, CB_SETCURSEL, static_cast<WPARAM>(*l.value));
    for (const auto& box : b.boxes) CheckDlgButton(box.id, Checked(*box.value));
}

BOOL CMeasureSetPage::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    // A page's own control is offered to OnPageCommand first; when that handles it (the Scale
    // list), neither the bindings nor the base class see the command.
    if (OnPageCommand(id, code)) return TRUE;
    PageBindings b;
    Bind(b);
    // EN_CHANGE also arrives when ShowSettings or OnNumberEdit rewrite an edit; the m_bInit test
    // keeps the first of these from counting as the user's change.
    if (code == EN_CHANGE) {
        for (const auto& n : b.numbers)
            if (n.edit == id && m_bInit) OnNumberEdit(n);
        return TRUE;
    }
    if (code == CBN_SELCHANGE) {
        // CB_ERR (-1) is skipped, so a list left without a selection never stores -1.
        const int sel = static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
        for (const auto& l : b.lists)
            if (l.id == id && m_bInit && sel >= 0) *l.value = sel;
        return TRUE;
    }
    if (code == BN_CLICKED) {
        // A box with beforeInit is stored even while m_bInit is 0; the Circle page's save box is
        // the only one bound that way.
        for (const auto& box : b.boxes)
            if (box.id == id && (m_bInit || box.beforeInit)) *box.value = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
        for (const auto& f : b.fonts)
            if (f.button == id) PickFont(f);
    }
    return CDialog::OnCommand(wp, lp);
}

// A half-typed value ("" or "-") is not a number yet and leaves the setting as it is; a number
// outside the range is stored clamped and the edit shows what was stored.
void CMeasureSetPage::OnNumberEdit(const PageBindings::Number& n) {
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(n.edit, &ok, TRUE));
    if (!ok) return;
    // Example: with range 1 to 20, typing 35 stores 20 and rewrites the edit to 20. That rewrite
    // raises EN_CHANGE again, which now reads 20, finds it in range and stops.
    const int value = std::clamp(typed, n.minimum, n.maximum);
    *n.value = value;
    if (value != typed) SetDlgItemInt(n.edit, static_cast<UINT>(value), TRUE);
}

void CMeasureSetPage::OnLButtonUp(UINT flags, CPoint pt) {
    CDialog::OnLButtonUp(flags, pt);
    PageBindings b;
    Bind(b);
    const POINT at{pt.x, pt.y};
    // Swatches are tried before font frames and the first frame hit wins; each picker call ends
    // the handler.
    for (const auto& s : b.swatches)
        if (SwatchHit(*this, s.frame, at)) return PickColour(s.colour);
    for (const auto& f : b.fonts)
        if (SwatchHit(*this, f.frame, at)) return PickFont(f);
}

void CMeasureSetPage::PickColour(const ColourSlot& colour) {
    COLORREF c = colour.Get();
    // The picker works on a copy; a cancelled dialog leaves the setting untouched and skips the
    // repaint.
    if (!g_pfnPickSwatchColour(this, &c)) return;
    colour.Set(c);
    Invalidate(TRUE);
}

void CMeasureSetPage::PickFont(const PageBindings::Font& f) {
    LOGFONTW font = *f.font;
    COLORREF c = f.colour.Get();
    // Font and text colour are written back together, and only when the picker accepts.
    if (!g_pfnPickSwatchFont(this, &font, &c)) return;
    *f.font = font;
    f.colour.Set(c);
    Invalidate(TRUE);
}

void CMeasureSetPage::OnPaint() {
    CPaintDC dc(this);
    PageBindings b;
    Bind(b);
    // Swatches are painted from the live settings each time, so a setting changed elsewhere shows
    // on the next repaint.
    for (const auto& s : b.swatches) PaintSwatch(*this, dc.m_hDC, s.frame, s.colour.Get());
    for (const auto& f : b.fonts) PaintFontSwatch(*this, dc.m_hDC, f.frame, *f.font, f.colour.Get());
}

void CMeasureSetPage::OnOK() {
    // IDOK is sent as a BN_CLICKED command so the parent dialog's own OnOK runs.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void CMeasureSetPage::OnCancel() {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// --- The pages ---

void CTabResultDlg::Bind(PageBindings& b) {
    // Line width ranges from 1 to 20 and result rows from 1 to 1000. The line colour and the
    // font's text colour are separate fields of the same m_proto.
    CMeasureBase& proto = theApp.m_workspace.m_proto;
    b.swatches = {{IDC_MSET_RESULT_COLOR, Slot(proto.m_crLine)}};
    b.fonts = {{IDC_MSET_RESULT_FONT, IDC_MSET_RESULT_FONT_CHANGE, &proto.m_font, Slot(proto.m_crText)}};
    b.numbers = {{IDC_MSET_RESULT_WIDTH, IDC_MSET_RESULT_WIDTH_SPIN, 1, kMaxItemWidth, &proto.m_nLineWidth},
                 {IDC_MSET_RESULT_COUNT, IDC_MSET_RESULT_COUNT_SPIN, 1, kMaxResultRows, &theApp.m_Measure.ListCount}};
    b.boxes = {{IDC_MSET_RESULT_SAVE, &theApp.m_Measure.SaveFlg, false},
               {IDC_MSET_RESULT_NUMBER, &theApp.m_Measure.ShowFlg, false},
               {IDC_MSET_RESULT_SHOW_XY, &theApp.m_Measure.ShowXY, false}};
}

void CTabCrosslineDlg::Bind(PageBindings& b) {
    CMeasureBase& proto = theApp.m_workspace.m_protoCross;
    b.swatches = {{IDC_MSET_CROSS_COLOR, Slot(proto.m_crLine)}};
    b.fonts = {{IDC_MSET_CROSS_FONT, IDC_MSET_CROSS_FONT_CHANGE, &proto.m_font, Slot(proto.m_crText)}};
    b.numbers = {{IDC_MSET_CROSS_WIDTH, IDC_MSET_CROSS_WIDTH_SPIN, 1, kMaxItemWidth, &proto.m_nLineWidth}};
    b.boxes = {{IDC_MSET_CROSS_SHOW_POS, &theApp.m_workspace.m_bCrossShowPos, false}};
}

void CTabGridDlg::Bind(PageBindings& b) {
    GridSettings& grid = theApp.m_Grid;
    b.swatches = {{IDC_MSET_GRID_COLOR, Slot(grid.Color)}};
    b.numbers = {{IDC_MSET_GRID_WIDTH, IDC_MSET_GRID_WIDTH_SPIN, 1, kMaxOverlayWidth, &grid.Width}};
    b.boxes = {{IDC_MSET_GRID_SAVE, &grid.Save, false}};
}

SCALEPARAM* CTabScaleDlg::Entry() const {
    // E is looked up by id under the items lock on every call; once it has left the chain the
    // result is null.
    if (!m_bEntry) return nullptr;
    ScopedMeasureItemsLock lock;
    for (SCALEPARAM* e = theApp.m_scaleChain.m_pHead; e; e = e->m_pNext)
        if (e->m_nId == m_nEntryId) return e;
    return nullptr;
}

void CTabScaleDlg::Bind(PageBindings& b) {
    SCALEPARAM* e = Entry();
    // Without an entry the page binds nothing, so its controls neither show nor write any value.
    if (!e) return;
    b.swatches = {{IDC_MSET_SCALE_COLOR, Slot(e->Scale.Color)}};
    b.fonts = {{IDC_MSET_SCALE_FONT, IDC_MSET_SCALE_FONT_CHANGE, &e->Scale.Font, Slot(e->Scale.TextColor)}};
    b.numbers = {{IDC_MSET_SCALE_WIDTH, IDC_MSET_SCALE_WIDTH_SPIN, 1, kMaxOverlayWidth, &e->Scale.Width}};
    b.boxes = {{IDC_MSET_SCALE_SAVE, &e->Scale.Save, false}};
}

void CTabScaleDlg::FillLists() {
    SendDlgItemMessage(IDC_MSET_SCALE_LIST, CB_RESETCONTENT);
    {
        ScopedMeasureItemsLock lock;
        for (const SCALEPARAM* e = theApp.m_scaleChain.m_pHead; e; e = e->m_pNext)
            SendDlgItemMessage(IDC_MSET_SCALE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->Name));
    }
    // E starts as the entry CurrentScaleEntry returns, while the list's selection comes from
    // m_Scale.Select.
    const SCALEPARAM* e = CurrentScaleEntry();
    m_bEntry = e != nullptr;
    m_nEntryId = e ? e->m_nId : 0;
    SendDlgItemMessage(IDC_MSET_SCALE_LIST, CB_SETCURSEL, static_cast<WPARAM>(theApp.m_Scale.Select));
}

bool CTabScaleDlg::OnPageCommand(int id, UINT code) {
    if (id != IDC_MSET_SCALE_LIST || code != CBN_SELCHANGE) return false;
    OnSelectEntry();
    return true;
}

void CTabScaleDlg::OnSelectEntry() {
    const int sel = static_cast<int>(SendDlgItemMessage(IDC_MSET_SCALE_LIST, CB_GETCURSEL));
    if (sel < 0) return;
    {
        ScopedMeasureItemsLock lock;
        CScaleChain& chain = theApp.m_scaleChain;
        // When the chain cannot move to `sel`, E and m_Scale.Select stay as they were.
        if (!chain.SetPos(sel) || !chain.m_pCur) return;
        m_bEntry = true;
        m_nEntryId = chain.m_pCur->m_nId;
    }
    theApp.m_Scale.Select = sel;
    if (m_bInit) {
        // The width as well as the save box, so the page never shows another entry's width.
        PageBindings b;
        Bind(b);
        m_bInit = 0;  // the edit rewritten from E is not a change of E
        ShowSettings(b);
        m_bInit = 1;
    }
    // The repaint shows the new entry's colour and font swatches.
    Invalidate(TRUE);
}

void CTabCircleDlg::Bind(PageBindings& b) {
    TargetSettings& t = theApp.m_Target;
    b.swatches = {{IDC_MSET_CIRCLE_COLOR, Slot(t.CircleColor)}, {IDC_MSET_CIRCLE_LINE_COLOR, Slot(t.LineColor)}};
    b.fonts = {{IDC_MSET_CIRCLE_FONT, IDC_MSET_CIRCLE_FONT_CHANGE, &t.Font, Slot(t.TextColor)}};
    b.numbers = {{IDC_MSET_CIRCLE_WIDTH, IDC_MSET_CIRCLE_WIDTH_SPIN, 1, kMaxOverlayWidth, &t.CircleWidth},
                 {IDC_MSET_CIRCLE_LINE_WIDTH, IDC_MSET_CIRCLE_LINE_SPIN, 1, kMaxOverlayWidth, &t.LineWidth}};
    // The lists hold pen-style indexes filled by FillPenStyleList, which OnInitDialog runs before
    // ShowSettings selects them.
    b.lists = {{IDC_MSET_CIRCLE_STYLE, &t.CirclePenStyle}, {IDC_MSET_CIRCLE_LINE_STYLE, &t.LinePenStyle}};
    b.boxes = {{IDC_MSET_CIRCLE_SHOW_TEXT, &t.ShowText, false}, {IDC_MSET_CIRCLE_SAVE, &t.SaveFlg, true}};
}

void CTabCircleDlg::FillLists() {
    FillPenStyleList(*this, IDC_MSET_CIRCLE_STYLE, theApp.m_Target.CirclePenStyle);
    FillPenStyleList(*this, IDC_MSET_CIRCLE_LINE_STYLE, theApp.m_Target.LinePenStyle);
}

void CTabCounterDlg::Bind(PageBindings& b) {
    // Only the mark colour and its save flag are bound; the mark list is not.
    b.swatches = {{IDC_MSET_COUNTER_COLOR, Slot(theApp.m_counter.m_proto.m_crLine)}};
    b.boxes = {{IDC_MSET_COUNTER_SAVE, &theApp.m_counter.m_bSaveFlg, false}};
}

// The mark list has the single entry "+"; choosing it changes nothing.
void CTabCounterDlg::FillLists() {
    SendDlgItemMessage(IDC_MSET_COUNTER_MARK, CB_RESETCONTENT);
    SendDlgItemMessage(IDC_MSET_COUNTER_MARK, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kCountMark));
    SendDlgItemMessage(IDC_MSET_COUNTER_MARK, CB_SETCURSEL, 0);
}
