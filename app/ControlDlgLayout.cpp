/*
 * Lays out the panel's collapsible groups. BuildPanelGroups turns the group table and dpi-scaled
 * units into per-group offsets and expanded and collapsed heights. LayoutGroups stacks the groups
 * in the configured display order, sets the vertical scroll range from their total height, and
 * moves, sizes and shows or hides each header, frame, list and label. The resize, scroll-bar,
 * wheel and header-toggle handlers change the scroll position or a group's state and then call
 * LayoutGroups, which refuses to re-enter through m_bInLayout.
 */
#include "app/ControlDlg.h"

#include <algorithm>

#include "app/MeasureApp.h"
#include "res/ids_panel.h"

namespace dv::app {

PanelUnits PanelUnitsFor(CDpiScale& dpi) {
    // Unscaled values: pitch 23, margin 6, frame allowance 30 and group allowance 41.
    return PanelUnits{dpi.ScaleY(23), dpi.ScaleY(6), dpi.ScaleY(30), dpi.ScaleY(41)};
}

void BuildPanelGroups(PANELGROUP groups[kPanelGroupCount], const PanelUnits& units,
                      const int headerHeight[kPanelGroupCount]) {
    for (int k = 0; k < kPanelGroupCount; ++k) {
        const PanelGroupDef& def = kPanelGroups[k];
        PANELGROUP& g = groups[k];
        // Zeroing leaves headerY and frameY at 0, and listY at 0 for groups without a list.
        g = PANELGROUP{};
        g.headerId = def.headerId;
        g.frameId = def.frameId;
        g.listId = def.listId;
        for (int i = 0; i < kPanelGroupLabels; ++i) {
            g.labelIds[i] = def.labelIds[i];
            // Empty slots get a y as well; PlaceGroup skips them by their zero id. Unscaled, with
            // a header height of 20, slot 2 sits at 20+6+2*23 = 72.
            g.labelY[i] = headerHeight[k] + units.m + i * units.u;
        }
        g.expanded = 1;
        // Unscaled, the 3-row mode group gets a 99-pixel frame and a 110-pixel group when
        // expanded. Collapsed, its frame shrinks to the header height and the group to 30.
        g.frameHeightExpanded = def.rows * units.u + units.c;
        g.frameHeightCollapsed = headerHeight[k];
        g.groupHeightExpanded = def.rows * units.u + units.g;
        g.groupHeightCollapsed = units.c;
        // For the measure group, 8*23+30 = 214 unscaled pixels below the group top.
        if (def.listId) g.listY = def.listRows * units.u + units.c;
    }
}

void SetGroupListHeight(PANELGROUP& group, int listHeight, int gap) {
    // Overrides the row-based heights; for example, listY 214, a 100-pixel list and a gap of 11
    // give a frame of 314 and a group of 325.
    group.frameHeightExpanded = group.listY + listHeight;
    group.groupHeightExpanded = group.listY + listHeight + gap;
}

int GroupHeight(const PANELGROUP& group) {
    return group.expanded ? group.groupHeightExpanded : group.groupHeightCollapsed;
}

void PanelGroupOrder(const CategorySetting categories[kCategoryCount], int order[kPanelGroupCount]) {
    bool seen[kPanelGroupCount] = {};
    bool permutation = true;
    for (int k = 0; k < kPanelGroupCount; ++k) {
        const int n = categories[k].number;
        // A negative, too large or repeated number abandons the configured order. Any entries
        // already written are then overwritten.
        if (n < 0 || n >= kPanelGroupCount || seen[n]) {
            permutation = false;
            break;
        }
        seen[n] = true;
        order[k] = n;
    }
    if (permutation) return;
    // Example: numbers 1,0,2,3,4,5,5 repeat 5, so the order becomes 0..6.
    for (int k = 0; k < kPanelGroupCount; ++k) order[k] = k;
}

// The result is not clamped to 0..limit here. Codes not listed, such as SB_ENDSCROLL, keep pos.
int PanelScrollTarget(UINT code, int pos, int thumb, int limit) {
    switch (code) {
    case SB_LINEUP: return pos - kPanelLineStep;
    case SB_LINEDOWN: return pos + kPanelLineStep;
    case SB_PAGEUP: return pos - kPanelPageStep;
    case SB_PAGEDOWN: return pos + kPanelPageStep;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return thumb;
    case SB_TOP: return 0;
    case SB_BOTTOM: return limit;
    default: return pos;
    }
}

}  // namespace dv::app

using namespace dv::app;

// Moves the control only vertically, keeping its left edge, and skips the call when the top
// already matches.
void CControlDlg::SetItemTop(int id, int y) {
    const HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return;
    RECT r;
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (r.top == y) return;
    ::SetWindowPos(item, nullptr, r.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CControlDlg::SetItemHeight(int id, int h) {
    const HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return;
    RECT r;
    ::GetWindowRect(item, &r);
    // A height from the screen rectangle equals the client height, so no mapping is needed.
    if (r.bottom - r.top == h) return;
    ::SetWindowPos(item, nullptr, 0, 0, r.right - r.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CControlDlg::SetItemWidth(int id, int w) {
    const HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return;
    RECT r;
    ::GetWindowRect(item, &r);
    // Unchanged sizes are left alone: a label resized while it paints would paint again.
    if (r.right - r.left == w) return;
    ::SetWindowPos(item, nullptr, 0, 0, w, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CControlDlg::ItemLabel(int index) const {
    // m_pItemLabels is indexed like m_pItems; if either is null there is no label.
    if (!m_pItems || !m_pItemLabels || index < 0 || index >= m_nItems) return nullptr;
    return m_pItemLabels[index];
}

HWND CControlDlg::VisibleLabel(int index, RECT& r) const {
    const HWND label = ItemLabel(index);
    if (!label || !(::GetWindowLongW(label, GWL_STYLE) & WS_VISIBLE)) return nullptr;
    ::GetWindowRect(label, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return label;
}

const PANELGROUP* CControlDlg::Group(int index) const {
    if (!m_pGroups || index < 0 || index >= m_nGroups) return nullptr;
    return &m_pGroups[index];
}

bool CControlDlg::GroupExpanded(int index) const {
    const PANELGROUP* g = Group(index);
    return g && g->expanded;
}

void CControlDlg::ToggleGroup(int headerId) {
    for (int i = 0; i < m_nGroups; ++i)
        if (m_pGroups[i].headerId == headerId) m_pGroups[i].expanded = m_pGroups[i].expanded ? 0 : 1;
    LayoutGroups();
}

void CControlDlg::LayoutGroups() {
    // Does nothing before the measure frame exists or the group table is built.
    if (!::GetDlgItem(m_hWnd, IDC_FRAME_MEASURE) || !m_pGroups || m_bInLayout) return;
    // Showing or hiding the scroll bar resizes the panel, which lays it out again: once is enough.
    m_bInLayout = true;
    int order[kPanelGroupCount];
    PanelGroupOrder(theApp.m_Category, order);
    int total = 0;
    for (int k = 0; k < kPanelGroupCount; ++k) total += GroupHeight(m_pGroups[order[k]]);
    // The scroll bar is set before the groups are placed, so that a position the new range no
    // longer holds (groups collapsed while scrolled down) is already taken back.
    RECT client;
    GetClientRect(&client);
    // All other fields are zero, so the branch where the groups fit sets range, page and position
    // to 0.
    SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // Width is at least 200 scaled pixels, or the preferred width if that is larger.
    int width = std::max(theApp.m_dpi.ScaleX(200), m_nPreferredWidth);
    if (total < client.bottom) {
        SetScrollInfo(SB_VERT, &si, TRUE);
        ShowScrollBar(SB_VERT, FALSE);
    } else {
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMax = total;
        si.nPage = static_cast<UINT>(client.bottom);
        SetScrollInfo(SB_VERT, &si, TRUE);
        ShowScrollBar(SB_VERT, TRUE);
        // Leaves 16 scaled pixels for the scroll bar.
        width -= theApp.m_dpi.ScaleX(16);
    }
    // Groups start above the top by the scroll position, so scrolling down shifts every group up.
    int y = -GetScrollPos(SB_VERT);
    for (int k = 0; k < kPanelGroupCount; ++k) {
        const PANELGROUP& g = m_pGroups[order[k]];
        PlaceGroup(g, y);
        y += GroupHeight(g);
    }
    // Label widths are left to LabelColor, which fits each one to its text.
    for (int k = 0; k < m_nGroups; ++k) {
        const PANELGROUP& g = m_pGroups[k];
        SetItemWidth(g.headerId, width);
        SetItemWidth(g.frameId, width);
        if (g.listId) SetItemWidth(g.listId, width);
    }
    m_bInLayout = false;
    Invalidate(TRUE);
}

void CControlDlg::PlaceGroup(const PANELGROUP& g, int y) {
    SetItemTop(g.headerId, y + g.headerY);
    SetItemTop(g.frameId, y + g.frameY);
    if (g.listId) SetItemTop(g.listId, y + g.listY);
    for (int i = 0; i < kPanelGroupLabels; ++i)
        if (g.labelIds[i]) SetItemTop(g.labelIds[i], y + g.labelY[i]);
    SetItemHeight(g.frameId, g.expanded ? g.frameHeightExpanded : g.frameHeightCollapsed);
    // The header and frame stay shown; a collapsed group hides only its list and labels.
    const int show = g.expanded ? SW_SHOW : SW_HIDE;
    if (g.listId) ::ShowWindow(::GetDlgItem(m_hWnd, g.listId), show);
    for (int i = 0; i < kPanelGroupLabels; ++i)
        if (g.labelIds[i]) ::ShowWindow(::GetDlgItem(m_hWnd, g.labelIds[i]), show);
}

void CControlDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    LayoutGroups();
}

void CControlDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // The thumb position comes from pos and is used only for the thumb codes.
    const int target = PanelScrollTarget(code, GetScrollPos(SB_VERT), static_cast<int>(pos), GetScrollLimit(SB_VERT));
    SetScrollPos(SB_VERT, target, TRUE);
    LayoutGroups();
    CDialog::OnVScroll(code, pos, bar);
}

BOOL CControlDlg::OnMouseWheel(UINT, short delta, CPoint) {
    // Only the sign of delta counts: a positive delta scrolls up 10, and zero or negative scrolls
    // down 10.
    const int step = delta < 1 ? kPanelWheelStep : -kPanelWheelStep;
    SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + step, TRUE);
    LayoutGroups();
    return TRUE;
}
