/*
 * Builds a status bar from the common status control and keeps its panes in m_panes (id, style,
 * width, text). The fixed widths and the one stretching pane are turned into part edges whenever
 * the panes change or the bar is resized. SetIndicators or SetPaneInfo store the layout and
 * UpdateParts sends it to the control. SetPaneText stores the text first and then sends it, so
 * texts set before Create are shown at the next layout. After each layout, ShowStretchText
 * compares the stretching pane's text with the width that pane was given; a text too wide switches
 * the control to simple mode and shows it across the whole bar.
 */
#include "StatusBar.h"
#include <algorithm>

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (!parent || !parent->m_hWnd) return FALSE;
    // Of the caller's style only WS_CHILD, WS_VISIBLE and WS_DISABLED pass; the bar is always a
    // child, and CBRS_... bits are dropped.
    DWORD ws = (style & (WS_CHILD | WS_VISIBLE | WS_DISABLED)) | WS_CHILD | CCS_BOTTOM;
    RECT none{0, 0, 0, 0};
    if (!CreateControl(STATUSCLASSNAMEW, L"", ws, none, parent, id)) return FALSE;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // The bar's texts are in the language of the parent's dialog template: its face and
        // character set, at the size of the system's status font.
        LOGFONTW lf = metrics.lfStatusFont;
        LOGFONTW dialog = {};
        const HFONT parentFont = (HFONT)::SendMessageW(parent->m_hWnd, WM_GETFONT, 0, 0);
        // The parent's face is used only when the parent has a font with a non-empty face name;
        // otherwise the status font stays as the system gives it.
        if (parentFont && ::GetObjectW(parentFont, sizeof dialog, &dialog) && dialog.lfFaceName[0]) {
            lstrcpynW(lf.lfFaceName, dialog.lfFaceName, LF_FACESIZE);
            lf.lfCharSet = dialog.lfCharSet;
        }
        if (m_font.CreateFontIndirect(&lf)) SendMessage(WM_SETFONT, (WPARAM)m_font.m_hObject, FALSE);
    }
    // The control placed itself at the parent's bottom with its natural height; from now on the
    // owner places it.
    ModifyStyle(0, CCS_NORESIZE | CCS_NOPARENTALIGN);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    // The count must be 0..255; a null ids gives every pane id 0.
    if (count < 0 || count > 255) return FALSE;
    m_panes.assign((size_t)count, Pane{});
    for (int i = 0; i < count; ++i) m_panes[(size_t)i].id = ids ? ids[i] : 0;
    UpdateParts();
    return TRUE;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount()) return;
    Pane& p = m_panes[(size_t)index];
    p.id = id;
    p.style = style;
    // A negative width counts as 0.
    p.width = std::max(width, 0);
    UpdateParts();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    if (index < 0 || index >= GetCount()) {
        id = style = 0;
        width = 0;
        return;
    }
    const Pane& p = m_panes[(size_t)index];
    id = p.id;
    style = p.style;
    width = p.width;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[(size_t)index].id : 0;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[(size_t)i].id == id) return i;
    return -1;
}

UINT CStatusBar::DrawFlags(UINT style) {
    UINT flags = 0;
    if (style & SBPS_NOBORDERS) flags |= SBT_NOBORDERS;
    if (style & SBPS_POPOUT) flags |= SBT_POPOUT;
    return flags;
}

BOOL CStatusBar::SetPaneText(int index, const wchar_t* text, BOOL update) {
    if (index < 0 || index >= GetCount()) return FALSE;
    Pane& p = m_panes[(size_t)index];
    p.text = text ? text : L"";
    // Without a window the text is only stored; UpdateParts sends it once the bar exists.
    if (!m_hWnd) return TRUE;
    // DrawFlags turns the pane's SBPS_ border style into the control's SBT_ drawing flags, which
    // share the WPARAM with the pane index.
    BOOL ok = (BOOL)SendMessage(SB_SETTEXTW, (WPARAM)index | DrawFlags(p.style), (LPARAM)p.text.GetString());
    const bool stretch = (p.style & SBPS_STRETCH) != 0;
    if (stretch) ShowStretchText();
    if (update) {
        RECT rc{};
        GetItemRect(index, &rc);
        // The stretching pane's text may come or go across the whole bar.
        ::InvalidateRect(m_hWnd, stretch ? nullptr : &rc, TRUE);
        ::UpdateWindow(m_hWnd);
    }
    return ok;
}

CString CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[(size_t)index].text : CString();
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
    *rect = RECT{0, 0, 0, 0};
    if (m_hWnd && index >= 0 && index < GetCount()) ::SendMessageW(m_hWnd, SB_GETRECT, (WPARAM)index, (LPARAM)rect);
}

int CStatusBar::PaneWidthFor(const wchar_t* text) const {
    if (!m_hWnd || !text || !*text) return 0;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return 0;
    HFONT font = (HFONT)::SendMessageW(m_hWnd, WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    RECT r{0, 0, 0, 0};
    ::DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // The control draws a pane's text 3 pixels inside its sunken edge; one more edge width on
    // the right keeps the last letter clear of the next pane.
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    // Example: text 50 pixels wide and SM_CXEDGE 2 gives 50 + 3 + 6 = 59.
    return (int)(r.right - r.left) + 3 + 3 * edge;
}

void CStatusBar::UpdateParts() {
    if (!m_hWnd || m_panes.empty()) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    int borders[3] = {};
    SendMessage(SB_GETBORDERS, 0, (LPARAM)borders);
    // SB_GETBORDERS fills horizontal, vertical and between-part borders; the third is the gap left
    // after every pane.
    const int gap = borders[2];
    // The stretching pane gets what the fixed panes leave of the width.
    int fixed = 0;
    int stretch = -1;
    // Only the first SBPS_STRETCH pane stretches; any later one counts as a fixed pane.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if ((m_panes[i].style & SBPS_STRETCH) && stretch < 0)
            stretch = (int)i;
        else
            fixed += m_panes[i].width + gap;
    }
    // Example: client width 400, gap 2, panes stretch, 100 and 60. fixed = 102 + 62 = 164 and rest
    // = 400 - 164 - 2 = 234, so the edges become 236, 338, 400 and the last edge meets the
    // client's right side.
    int rest = std::max(0, (int)(client.right - client.left) - fixed - gap);
    std::vector<int> edges(m_panes.size());
    int x = 0;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        x += ((int)i == stretch ? rest : m_panes[i].width) + gap;
        edges[i] = x;
    }
    SendMessage(SB_SETPARTS, (WPARAM)edges.size(), (LPARAM)edges.data());
    for (size_t i = 0; i < m_panes.size(); ++i)
        SendMessage(SB_SETTEXTW, (WPARAM)i | DrawFlags(m_panes[i].style), (LPARAM)m_panes[i].text.GetString());
    m_stretchIndex = stretch;
    // The stretching pane's width is its right edge minus the previous pane's; in the example
    // above it is 236.
    m_stretchWidth = stretch < 0 ? 0 : edges[(size_t)stretch] - (stretch ? edges[(size_t)stretch - 1] : 0);
    ShowStretchText();
}

void CStatusBar::ShowStretchText() {
    if (!m_hWnd || m_stretchIndex < 0 || m_stretchIndex >= GetCount()) return;
    const Pane& p = m_panes[(size_t)m_stretchIndex];
    const bool whole = !p.text.IsEmpty() && PaneWidthFor(p.text.GetString()) > m_stretchWidth;
    SendMessage(SB_SIMPLE, whole ? TRUE : FALSE, 0);
    if (whole) SendMessage(SB_SETTEXTW, (WPARAM)SB_SIMPLEID | DrawFlags(p.style), (LPARAM)p.text.GetString());
}

void CStatusBar::OnSize(UINT type, int cx, int cy) {
    // The control's own size handling runs first, then the parts are laid out for the new client
    // width.
    Default();
    UpdateParts();
}
