/*
 * Holds the panel's label and group tables and applies the per-label rules for whether a label can
 * act, whether it is drawn active and which strip icon it shows. IsItemUsable and IsItemActive
 * copy camera and workspace state into plain context structs and pass them to those rules. Hit
 * rectangles, widened leftward over the icons, drive clicks, the hand cursor and the help text. On
 * every label paint, OnCtlColor hands off to LabelColor, which sets the label's width, font,
 * colour and hover flag. UpdateHelpText then reads that hover flag to send each label's help only
 * once. PaintIcons draws each visible label's icon from its strip cell.
 */
#include "app/ControlDlg.h"

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "res/ids_panel.h"

namespace dv::app {

// Indexed by label index, so entry order must match the PanelLabel enum values. The flag only sets
// usableStill, because BuildPanelItems makes every label usable live.
const PanelLabelDef kPanelLabels[kPanelItemCount] = {
    {IDC_LABEL_LIVE, true},          {IDC_LABEL_STILL, true},          {IDC_LABEL_TRIGGER, true},
    {IDC_LABEL_ZOOM, true},          {IDC_LABEL_WHITE_BALANCE, false}, {IDC_LABEL_SAVE, true},
    {IDC_LABEL_OPTIONS, true},       {IDC_LABEL_CAMERA_SET, true},     {IDC_LABEL_FILTER_SET, true},
    {IDC_LABEL_MONITOR_SET, true},   {IDC_LABEL_BINARY, true},         {IDC_LABEL_AUTO_IRIS, false},
    {IDC_LABEL_FOCUS, false},        {IDC_LABEL_HISTOGRAM, true},      {IDC_LABEL_MULTI_FOCUS, false},
    {IDC_LABEL_TONE_CURVE, false},   {IDC_LABEL_PROFILE, true},        {IDC_LABEL_RECORD, false},
    {IDC_LABEL_PSEUDO_COLOR, true},  {IDC_LABEL_DISTANCE, true},       {IDC_LABEL_AREA, true},
    {IDC_LABEL_ANGLE, true},         {IDC_LABEL_DRAW, true},           {IDC_LABEL_MEASURE_SET, true},
    {IDC_LABEL_CALIBRATION, true},   {IDC_LABEL_MEASURE_DELETE, true}, {IDC_LABEL_MEASURE_SAVE, true},
    {IDC_LABEL_MANUAL_COUNT, true},  {IDC_LABEL_AUTO_COUNT, true},     {IDC_LABEL_COUNTER_DELETE, true},
    {IDC_LABEL_COUNTER_SAVE, true},
};

// The navigator lists no labels but its frame is sized for 6 rows. A group with a list places that
// list listRows label pitches plus the frame allowance below its top, as BuildPanelGroups
// computes.
const PanelGroupDef kPanelGroups[kPanelGroupCount] = {
    {IDC_GROUP_MODE, IDC_FRAME_MODE, 0, {IDC_LABEL_LIVE, IDC_LABEL_STILL, IDC_LABEL_TRIGGER}, 3, 0},
    {IDC_GROUP_NAVIGATOR, IDC_FRAME_NAVIGATOR, 0, {}, 6, 0},
    {IDC_GROUP_OPERATION, IDC_FRAME_OPERATION, 0, {IDC_LABEL_ZOOM, IDC_LABEL_WHITE_BALANCE, IDC_LABEL_SAVE}, 3, 0},
    {IDC_GROUP_SETTINGS,
     IDC_FRAME_SETTINGS,
     0,
     {IDC_LABEL_OPTIONS, IDC_LABEL_CAMERA_SET, IDC_LABEL_FILTER_SET, IDC_LABEL_MONITOR_SET},
     4,
     0},
    {IDC_GROUP_SPECIAL,
     IDC_FRAME_SPECIAL,
     0,
     {IDC_LABEL_BINARY, IDC_LABEL_AUTO_IRIS, IDC_LABEL_FOCUS, IDC_LABEL_HISTOGRAM, IDC_LABEL_MULTI_FOCUS,
      IDC_LABEL_TONE_CURVE, IDC_LABEL_PROFILE, IDC_LABEL_RECORD},
     8,
     0},
    {IDC_GROUP_MEASURE,
     IDC_FRAME_MEASURE,
     IDC_RESULT_LIST,
     {IDC_LABEL_DISTANCE, IDC_LABEL_AREA, IDC_LABEL_ANGLE, IDC_LABEL_DRAW, IDC_LABEL_MEASURE_SET,
      IDC_LABEL_CALIBRATION, IDC_LABEL_MEASURE_DELETE, IDC_LABEL_MEASURE_SAVE},
     3,
     8},
    {IDC_GROUP_COUNTER,
     IDC_FRAME_COUNTER,
     IDC_COUNTER_LIST,
     {IDC_LABEL_MANUAL_COUNT, IDC_LABEL_AUTO_COUNT, IDC_LABEL_COUNTER_DELETE, IDC_LABEL_COUNTER_SAVE},
     3,
     4},
};

// Same order as the group table, so header k is group k's header.
const int kPanelHeaderIds[kPanelHeaderCount] = {IDC_GROUP_MODE,    IDC_GROUP_NAVIGATOR, IDC_GROUP_OPERATION,
                                                IDC_GROUP_SETTINGS, IDC_GROUP_SPECIAL,   IDC_GROUP_MEASURE,
                                                IDC_GROUP_COUNTER};

// Entry i of items comes from kPanelLabels[i], so items keep the label index order that the rules
// test.
void BuildPanelItems(PANELITEM items[kPanelItemCount]) {
    for (int i = 0; i < kPanelItemCount; ++i)
        items[i] = PANELITEM{kPanelLabels[i].id, 0, 1, kPanelLabels[i].usableStill ? 1 : 0};
}

bool PanelLabelUsable(const PANELITEM& item, int index, bool visible, const LabelContext& context, bool forCursor) {
    if (!visible) return false;
    // Only mode 1 reads usableLive; still (0) and trigger (2) both read usableStill.
    const bool live = context.displayMode == 1;
    if (!(live ? item.usableLive : item.usableStill)) return false;
    // Only the non-cursor check requires trigger support, so the hand can show over the trigger
    // label on a camera that lacks it.
    if (index == kLabelTrigger && !forCursor && !context.triggerSupported) return false;
    // Example: camera type 90 or 100 makes the monitor-set label unusable, while 91 through 99
    // pass.
    if (index == kLabelMonitorSet && (context.cameraType < 91 || context.cameraType > 99)) return false;
    if (index == kLabelRecord && context.cameraType == 1) return false;
    return true;
}

namespace {

// The measurement label lit while an item of `kind` is being drawn; counting points light none.
int LabelOfKind(int kind) {
    if (kind >= 0 && kind <= 4) return kLabelDistance;
    if (kind >= 5 && kind <= 8) return kLabelArea;
    if (kind == 9 || kind == 10) return kLabelAngle;
    if (kind >= 11 && kind <= 13) return kLabelDraw;
    // Kinds outside 0..13 return -1, which no label index equals, so no measurement label lights.
    return -1;
}

// First strip column of each measurement label's kinds and the kinds it may show.
struct KindColumns {
    int label;
    int first;
    int lowest;
    int highest;
};
// Each family occupies columns first through first+highest. For example, area kinds 0..3 use
// columns 6..9, and area kind 2 uses column 8.
constexpr KindColumns kKindColumns[] = {
    {kLabelDistance, 0, 0, 4},
    {kLabelArea, 6, 0, 3},
    {kLabelAngle, 12, 0, 1},
    {kLabelDraw, 16, 0, 3},
};

// Only labels found in kKindColumns reach this switch, so the default branch serves kLabelDraw.
int PickedKindFor(int label, const PickedKinds& kinds) {
    switch (label) {
    case kLabelDistance: return kinds.length;
    case kLabelArea: return kinds.area;
    case kLabelAngle: return kinds.angle;
    default: return kinds.draw;
    }
}

}  // namespace

bool PanelLabelActive(int index, const ActiveContext& c) {
    // The three mode labels light for display modes 1, 0 and 2 respectively.
    switch (index) {
    case kLabelLive: return c.displayMode == 1;
    case kLabelStill: return c.displayMode == 0;
    case kLabelTrigger: return c.displayMode == 2;
    case kLabelBinary: return c.binary != 0;
    case kLabelAutoIris: return c.autoIris > 0;
    case kLabelProfile: return c.profileMode == 1;
    case kLabelRecord: return c.recording != 0;
    // Any other label lights only while the item being drawn belongs to its family. Labels outside
    // the four measurement families never match, since LabelOfKind yields only those four or -1.
    default: return c.newItemKind >= 0 && LabelOfKind(c.newItemKind) == index;
    }
}

PickedKinds PickedKindsOf(const CMeasureWorkspace& w) {
    return PickedKinds{w.m_nPickLength, w.m_nPickArea, w.m_nPickAngle, w.m_nPickDraw};
}

POINT PanelIconCell(int index, bool active, const PickedKinds& kinds) {
    for (const KindColumns& k : kKindColumns) {
        if (k.label != index) continue;
        int kind = PickedKindFor(index, kinds);
        // An out-of-range pick falls back to the family's first column; for example, angle kind 3
        // draws as angle kind 0.
        if (kind < k.lowest || kind > k.highest) kind = k.lowest;
        // Measurement icons use row 2 when idle and row 3 when active. Area kind 2, active, gives
        // (8*22, 3*22) = (176, 66).
        return POINT{(k.first + kind) * kPanelIconSize, (active ? 3 : 2) * kPanelIconSize};
    }
    // Other labels take the column equal to their index, row 0 idle and row 1 active; label 5 idle
    // gives (110, 0).
    return POINT{index * kPanelIconSize, active ? kPanelIconSize : 0};
}

}  // namespace dv::app

using namespace dv::app;

namespace {

// Precedence in LabelColor: grey for an unusable label; otherwise red when active, above navy
// under the cursor, above black.
constexpr COLORREF kLabelGrey = RGB(168, 168, 168);
constexpr COLORREF kLabelHover = RGB(0, 0, 128);
constexpr COLORREF kLabelNormal = RGB(0, 0, 0);
constexpr COLORREF kLabelActive = RGB(255, 0, 0);
// The hit rectangle reaches over the icon: 22 pixels, not scaled.
constexpr int kHitWiden = 22;

}  // namespace

// Linear search by control id. It returns -1 when the table is missing or the id belongs to no
// label, which lets OnCtlColor leave other controls alone.
int CControlDlg::ItemIndexOf(int id) const {
    if (!m_pItems) return -1;
    for (int i = 0; i < m_nItems; ++i)
        if (m_pItems[i].id == id) return i;
    return -1;
}

bool CControlDlg::IsItemUsable(int index, bool forCursor) const {
    if (!m_pItems || index < 0 || index >= m_nItems) return false;
    const HWND label = ItemLabel(index);
    const CCameraUnit& cam = CurrentCamera();
    LabelContext context;
    context.displayMode = cam.m_DisplayMode;
    context.cameraType = cam.m_Type;
    context.triggerSupported = cam.IsTriggerSupported() != 0;
    // Only the label's own WS_VISIBLE bit counts, so a label that PlaceGroup hid in a collapsed
    // group is unusable.
    const bool visible = label && (::GetWindowLongW(label, GWL_STYLE) & WS_VISIBLE);
    return PanelLabelUsable(m_pItems[index], index, visible, context, forCursor);
}

bool CControlDlg::IsItemActive(int index) const {
    const CCameraUnit& cam = CurrentCamera();
    const CMeasureWorkspace& w = theApp.m_workspace;
    ActiveContext c;
    c.displayMode = cam.m_DisplayMode;
    c.binary = cam.m_BinaryFlg;
    c.autoIris = cam.m_AutoIris;
    c.profileMode = theApp.m_nProfileMode;
    c.recording = cam.m_Recording;
    // The drawn item's kind counts only in workspace mode 1 with an item in progress; otherwise -1
    // lights no measurement label.
    c.newItemKind = (w.m_nMode == 1 && w.m_pNew) ? w.m_pNew->m_nKind : -1;
    return PanelLabelActive(index, c);
}

bool CControlDlg::ItemHitRect(int index, RECT& rect) const {
    if (!m_pItems || index < 0 || index >= m_nItems) return false;
    const HWND label = ItemLabel(index);
    if (!label) return false;
    ::GetWindowRect(label, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    // The rectangle is already in dialog client coordinates here. Moving only its left edge makes
    // the icon drawn left of the label part of the target.
    rect.left -= kHitWiden;
    return true;
}

void CControlDlg::DispatchClick(CPoint pt, int action) {
    // The loop does not stop at the first match: every usable label whose hit rectangle holds pt
    // runs the action.
    for (int i = 0; i < m_nItems; ++i) {
        RECT hit;
        if (!ItemHitRect(i, hit) || !::PtInRect(&hit, pt) || !IsItemUsable(i)) continue;
        RunLabelAction(i, action);
    }
}

// The cursor is mapped to client coordinates to match ItemHitRect. Outside any usable label, the
// cursor is left untouched.
void CControlDlg::UpdateHandCursor() {
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    for (int i = 0; i < m_nItems; ++i) {
        RECT hit;
        if (ItemHitRect(i, hit) && ::PtInRect(&hit, pt) && IsItemUsable(i, true)) {
            if (m_hHand) ::SetCursor(m_hHand);
            return;
        }
    }
}

// item.hover, set by LabelColor during repaint, records whether a label's help was already sent.
// Entering a label invalidates it and sends its help once; leaving it invalidates it so the
// repaint clears hover.
void CControlDlg::UpdateHelpText(CPoint pt) {
    bool any = false;
    for (int i = 0; i < m_nItems; ++i) {
        PANELITEM& item = m_pItems[i];
        const HWND label = ItemLabel(i);
        if (!label || !(::GetWindowLongW(label, GWL_STYLE) & WS_VISIBLE)) continue;
        RECT hit;
        if (!ItemHitRect(i, hit)) continue;
        if (!::PtInRect(&hit, pt)) {
            if (item.hover) ::InvalidateRect(label, nullptr, FALSE);
            continue;
        }
        any = true;
        if (item.hover) continue;
        ::InvalidateRect(label, nullptr, FALSE);
        wchar_t help[kTextMax];
        m_szHelp = LoadText(help, static_cast<UINT>(item.id));
        // SendMessage is synchronous, so the stack buffer help is still alive while the main
        // window reads it.
        if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(help));
    }
    // Reached only when pt lies over no visible label; the help text and status text are then
    // cleared.
    if (any) return;
    m_szHelp = L"";
    if (CWnd* main = MainWindow()) main->SendMessage(WM_APP_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(L""));
}

HBRUSH CControlDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    const int index = wnd ? ItemIndexOf(::GetDlgCtrlID(wnd->m_hWnd)) : -1;
    // Only static-control colouring of panel labels changes; every other control keeps the base
    // class brush.
    if (index < 0 || ctlColor != CTLCOLOR_STATIC) return brush;
    return LabelColor(dc, index, brush);
}

// Runs on each paint of a label and returns the base brush unchanged, setting width, font, colour
// and hover along the way.
HBRUSH CControlDlg::LabelColor(CDC* dc, int index, HBRUSH brush) {
    PANELITEM& item = m_pItems[index];
    const HWND label = ItemLabel(index);
    wchar_t text[256] = {};
    ::GetWindowTextW(label, text, 256);
    HGDIOBJ old = ::SelectObject(dc->m_hDC, m_font.m_hObject);
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc->m_hDC, text, static_cast<int>(wcslen(text)), &extent);
    ::SelectObject(dc->m_hDC, old);
    // A greyed label is as wide as its text too: the template's width may cut a long name.
    SetItemWidth(item.id, extent.cx);
    if (!IsItemUsable(index)) {
        dc->SetTextColor(kLabelGrey);
        item.hover = 0;
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), FALSE);
        return brush;
    }
    // The flag makes the first-paint timer start on the first usable label painted while the flag
    // is clear.
    if (!s_bFirstMeasured) {
        s_bFirstMeasured = 1;
        SetTimer(kPanelTimerFirstPaint, kPanelFirstPaintPeriod);
    }
    RECT hit;
    POINT cursor;
    ::GetWindowRect(label, &hit);
    hit.left -= kHitWiden;
    ::GetCursorPos(&cursor);
    // Both the rectangle and the cursor are in screen coordinates, widened the same way
    // ItemHitRect widens its rectangle.
    item.hover = ::PtInRect(&hit, cursor) ? 1 : 0;
    // The static draws with the font it holds: the label under the cursor holds the underlined one.
    const CFont& font = item.hover ? m_fontUnderline : m_font;
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font.m_hObject), FALSE);
    dc->SetTextColor(item.hover ? kLabelHover : kLabelNormal);
    // Active red overrides the hover or normal colour just set.
    if (IsItemActive(index)) dc->SetTextColor(kLabelActive);
    return brush;
}

void CControlDlg::PaintIcons(CDC& dc) {
    // Nothing is drawn until the icon strip is loaded into its memory DC.
    if (m_icons.IsEmpty() || !m_icons.m_hDC) return;
    const int saved = dc.SaveDC();
    dc.SetStretchBltMode(HALFTONE);
    ::SetBrushOrgEx(dc.m_hDC, 0, 0, nullptr);
    const PickedKinds kinds = PickedKindsOf(theApp.m_workspace);
    const int w = theApp.m_dpi.ScaleX(kPanelIconSize);
    const int h = theApp.m_dpi.ScaleY(kPanelIconSize);
    for (int i = 0; i < m_nItems; ++i) {
        RECT r;
        const HWND label = VisibleLabel(i, r);
        if (!label) continue;
        // Each icon sits 24 scaled pixels left of and 3 up from its label, sized w by h. It is
        // stretched from a 22-pixel strip cell.
        const LONG left = r.left - theApp.m_dpi.ScaleX(24), top = r.top - theApp.m_dpi.ScaleY(3);
        const RECT area = {left, top, left + w, top + h};
        // A paint of a part (the navigator's, once a second while live) leaves the other icons be.
        if (!::RectVisible(dc.m_hDC, &area)) continue;
        const POINT cell = PanelIconCell(i, IsItemActive(i), kinds);
        ::StretchBlt(dc.m_hDC, area.left, area.top, w, h, m_icons.m_hDC, cell.x, cell.y, kPanelIconSize,
                     kPanelIconSize, SRCCOPY);
    }
    // Restores the stretch mode and brush origin that SaveDC captured.
    dc.RestoreDC(saved);
}
