/*
 * Tables drive the four tool pickers. kPickers gives each picker its template, popup tolerance and
 * six buttons, each with an action, a kind index and a skin tile; kKinds maps a kind index to an
 * item kind and a label string. The dialog takes its table row in the constructor and lights the
 * workspace's last pick. It lays the buttons out on a DPI-scaled 3 x 2 grid and paints each one
 * from the skin. A Kind button stores its kind in the workspace at once through
 * PickerState::Press, while Grid and Sight buttons open other dialogs instead.
 */
#include "measure/ToolPickerDlg.h"

#include "app/MeasureApp.h"
#include "image/PictureFile.h"
#include "measure/LineSetDlg.h"
#include "measure/PopupPlacement.h"
#include "measure/TargetSetDlg.h"
#include "res/ids_app.h"
#include "res/ids_tools.h"

namespace {

using A = PickerAction;
// Only the drawing picker stays open while the cursor is within 50 pixels outside it; the others
// use tolerance 0 and end as soon as the cursor leaves their window.
constexpr int kDrawingPickerTolerance = 50;

// Indexed by PickerType, so the rows must stay in enum order. Reserved buttons carry kind -1 and
// no tile and are neither drawn nor acted on.
const PickerDef kPickers[] = {
    {PickerType::Length, IDD_LENGTH_SELECT, 0,
     {{IDC_PICK_LINE, A::Kind, 0, {0, 0}},
      {IDC_PICK_CIRCLE, A::Kind, 1, {50, 0}},
      {IDC_PICK_PERPENDICULAR, A::Kind, 2, {0, 50}},
      {IDC_PICK_POLYLINE, A::Kind, 3, {50, 50}},
      {IDC_PICK_TWO_CIRCLES, A::Kind, 4, {0, 100}},
      {IDC_PICK_RESERVED3, A::Reserved, -1, {}}}},
    {PickerType::Area, IDD_AREA_SELECT, 0,
     {{IDC_PICK_LINE, A::Kind, 0, {0, 150}},
      {IDC_PICK_CIRCLE, A::Kind, 1, {50, 150}},
      {IDC_PICK_RECTANGLE, A::Kind, 2, {0, 200}},
      {IDC_PICK_QUADRILATERAL, A::Kind, 3, {50, 200}},
      {IDC_PICK_RESERVED2, A::Reserved, -1, {}},
      {IDC_PICK_RESERVED3, A::Reserved, -1, {}}}},
    {PickerType::Angle, IDD_ANGLE_SELECT, 0,
     {{IDC_PICK_ANGLE3, A::Kind, 0, {0, 250}},
      {IDC_PICK_ANGLE4, A::Kind, 1, {50, 250}},
      {IDC_PICK_RESERVED0, A::Reserved, -1, {}},
      {IDC_PICK_RESERVED1, A::Reserved, -1, {}},
      {IDC_PICK_RESERVED2, A::Reserved, -1, {}},
      {IDC_PICK_RESERVED3, A::Reserved, -1, {}}}},
    {PickerType::Drawing, IDD_LINE_SELECT, kDrawingPickerTolerance,
     {{IDC_PICK_CROSSLINE, A::Kind, 0, {0, 300}},
      {IDC_PICK_GRID, A::Grid, -1, {50, 300}},
      {IDC_PICK_SCALE, A::Kind, 2, {0, 350}},
      {IDC_PICK_TEXT, A::Kind, 3, {50, 350}},
      {IDC_PICK_SIGHT, A::Sight, -1, {0, 400}},
      {IDC_PICK_RESERVED3, A::Reserved, -1, {}}}},
};

// Per picker: the item kind of each kind index, and the label string of each kind index.
struct PickerKinds {
    int first;    // item kind of index 0 (the drawing picker maps index by index)
    // Bounds the kind indexes that ItemKindOf and PickerLabelId accept.
    int count;
    UINT labels[5];
};
// Also indexed by PickerType. Example: area index 2 gives item kind 5 + 2 = 7 and the rectangle
// label.
const PickerKinds kKinds[] = {
    {0, 5, {IDS_MTEXT_LENGTH_2POINTS, IDS_MTEXT_LENGTH_CIRCLE, IDS_MTEXT_LENGTH_PERPENDICULAR,
            IDS_MTEXT_LENGTH_POLYLINE, IDS_MTEXT_LENGTH_2CIRCLES}},
    {5, 4, {IDS_MTEXT_AREA_POLYGON, IDS_MTEXT_AREA_CIRCLE, IDS_MTEXT_AREA_RECTANGLE, IDS_MTEXT_AREA_PARALLELOGRAM}},
    {9, 2, {IDS_MTEXT_ANGLE_3POINTS, IDS_MTEXT_ANGLE_2LINES}},
    {11, 4, {IDS_MTEXT_DRAW_CROSSLINE, IDS_MTEXT_DRAW_CROSSLINE, IDS_MTEXT_DRAW_SCALE, IDS_MTEXT_DRAW_TEXT}},
};
// Item kinds of the drawing picker's indexes: cross line, (grid), scale, text.
constexpr int kDrawingItemKinds[] = {11, -1, 12, 13};

}  // namespace

// The type must be one of the four enumerators, since the table has exactly four rows and no range
// check is made.
const PickerDef& PickerDefinition(PickerType type) { return kPickers[static_cast<int>(type)]; }

// Returns a reference so that Press writes the pick straight into the workspace; every type other
// than the first three maps to the drawing field.
int& LastPickedKind(CMeasureWorkspace& ws, PickerType type) {
    switch (type) {
    case PickerType::Length: return ws.m_nPickLength;
    case PickerType::Area: return ws.m_nPickArea;
    case PickerType::Angle: return ws.m_nPickAngle;
    default: return ws.m_nPickDraw;
    }
}

// Example: drawing index 1 (grid) maps to -1 in kDrawingItemKinds, so no item starts, and drawing
// index 2 gives 12, not 11 + 2.
int ItemKindOf(PickerType type, int pickKind) {
    const PickerKinds& k = kKinds[static_cast<int>(type)];
    if (pickKind < 0 || pickKind >= k.count) return -1;
    if (type == PickerType::Drawing) return kDrawingItemKinds[pickKind];
    return k.first + pickKind;
}

UINT PickerLabelId(PickerType type, int pickKind) {
    const PickerKinds& k = kKinds[static_cast<int>(type)];
    // The drawing label names the cross line for any kind but scale and text.
    if (pickKind < 0 || pickKind >= k.count) return k.labels[0];
    return k.labels[pickKind];
}

void PickerState::Press(int index, int kind, int& lastPicked) {
    // The highlight holds a button index, while OnInitDialog seeds it with the last kind; in every
    // table row a Kind button's kind equals its index, so the two agree. Un-highlighting keeps
    // lastPicked and chosen, so a pick made earlier in the run still counts.
    if (highlight == index) {
        highlight = -1;
        return;
    }
    lastPicked = kind;
    highlight = index;
    chosen = 1;
}

CToolPickerDlg::CToolPickerDlg(PickerType type, CWnd* parent)
    : CToolPopupDlg(PickerDefinition(type).templateId, parent, PickerDefinition(type).tolerance),
      m_def(PickerDefinition(type)) {}

BOOL CToolPickerDlg::OnInitDialog() {
    // The skin is loaded before the popup places itself and starts its timer.
    LoadPngResource(m_skin, AfxGetResourceHandle(), IDR_PICKER_SKIN, L"Png");
    // A run starts unchosen, so closing without a press leaves Chosen() at 0 even though the last
    // pick is lit.
    const int last = LastPickedKind(theApp.m_workspace, m_def.type);
    m_state.highlight = last;
    m_state.chosen = 0;
    CToolPopupDlg::OnInitDialog();
    // Runs after the base class has placed the window. The buttons move without a repaint, and the
    // whole dialog is invalidated once.
    LayOutButtons();
    return TRUE;
}

void CToolPickerDlg::PlaceAtCursor() { PlacePickerAtCursor(*this); }

void CToolPickerDlg::LayOutButtons() {
    const int w = theApp.m_dpi.ScaleX(kPickerTile);
    const int h = theApp.m_dpi.ScaleY(kPickerTile);
    for (int k = 0; k < kPickerButtons; ++k) {
        HWND button = ::GetDlgItem(m_hWnd, m_def.buttons[k].id);
        // Index k goes to column k % 3 and row k / 3, so at 96 dpi button 4 sits at (50, 50). A
        // template without that button is skipped.
        if (button) ::MoveWindow(button, (k % 3) * w, (k / 3) * h, w, h, FALSE);
    }
    Invalidate(TRUE);
}

int CToolPickerDlg::IndexOf(UINT id) const {
    for (int k = 0; k < kPickerButtons; ++k)
        if (m_def.buttons[k].id == id) return k;
    return -1;
}

BOOL CToolPickerDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int index = IndexOf(LOWORD(wp));
    // Only BN_CLICKED from a control (non-zero lParam) with one of this picker's ids is handled
    // here; menus, accelerators and other notifications go to the base class.
    if (index < 0 || HIWORD(wp) != BN_CLICKED || lp == 0) return CToolPopupDlg::OnCommand(wp, lp);
    OnButton(index);
    return TRUE;
}

void CToolPickerDlg::OnButton(int index) {
    const PickerButtonDef& b = m_def.buttons[index];
    switch (b.action) {
    case PickerAction::Kind:
        m_state.Press(index, b.kind, LastPickedKind(theApp.m_workspace, m_def.type));
        break;
    case PickerAction::Grid: RunGridPopup(); break;
    case PickerAction::Sight: OpenSightDialog(); break;
    // Reserved returns before the repaint below.
    case PickerAction::Reserved: return;
    }
    // Repaints the dialog and every button so that both the old and the new highlight change.
    Invalidate(FALSE);
    for (const PickerButtonDef& d : m_def.buttons)
        if (HWND h = ::GetDlgItem(m_hWnd, d.id)) ::InvalidateRect(h, nullptr, FALSE);
}

void CToolPickerDlg::RunGridPopup() {
    // Grid and Sight clear the highlight so that no Kind button stays lit. They leave chosen
    // alone, so they start no item by themselves.
    m_state.highlight = -1;
    CLineSetDlg grid(this);
    grid.DoModal();
}

void CToolPickerDlg::OpenSightDialog() {
    m_state.highlight = -1;
    // Only one sight dialog at a time; while one is open, the press does nothing more.
    if (theApp.m_pTargetSetDlg) return;
    auto* dlg = new CTargetSetDlg;
    // The dialog is modeless and owned by the picker's parent, so it outlives this run. On failure
    // the object is deleted and theApp keeps no pointer.
    if (!dlg->Create(CTargetSetDlg::IDD, m_pParentWnd)) {
        delete dlg;
        return;
    }
    dlg->ShowWindow(SW_SHOW);
    // Set only after a successful create; CTargetSetDlg::CloseAndDelete clears it again.
    theApp.m_pTargetSetDlg = dlg;
}

void CToolPickerDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
    const int index = IndexOf(static_cast<UINT>(id));
    // Ids that are not this picker's, and a null struct, go to the base class.
    if (index < 0 || !dis) {
        CToolPopupDlg::OnDrawItem(id, dis);
        return;
    }
    const PickerButtonDef& b = m_def.buttons[index];
    // Reserved buttons draw nothing, and neither does any button when the skin failed to load.
    if (b.action == PickerAction::Reserved || m_skin.IsEmpty() || !m_skin.m_hDC) return;
    // A button is lit while it is the highlight or is held down.
    const bool lit = m_state.highlight == index || (dis->itemState & ODS_SELECTED);
    // The lit tile lies 100 pixels to the right in the skin, so the lit length circle button is
    // drawn from (150, 0).
    const int sx = b.tile.x + (lit ? kPickerHighlightOffset : 0);
    const RECT& r = dis->rcItem;
    // Each 50 x 50 tile is stretched to the DPI-scaled button. HALFTONE needs the brush origin
    // reset, and the old mode is put back afterwards.
    const int oldMode = ::SetStretchBltMode(dis->hDC, HALFTONE);
    ::SetBrushOrgEx(dis->hDC, 0, 0, nullptr);
    ::StretchBlt(dis->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, m_skin.m_hDC, sx, b.tile.y, kPickerTile,
                 kPickerTile, SRCCOPY);
    ::SetStretchBltMode(dis->hDC, oldMode);
}
