/*
 * Holds the out-of-line parts of the control wrappers. The text reads size a CString buffer before
 * the message fills it. The list-view and tree-view calls fill an LVITEMW, LVCOLUMNW or TVITEMW
 * before sending it. The walk over selected rows encodes a row index in a POSITION. Each method
 * sends one message, or a loop of them, to m_hWnd and passes back the control's own answer, so
 * failures show as 0, -1 or a null handle.
 */
#include "Controls.h"

void CListBox::GetText(int index, CString& text) const {
    int n = GetTextLen(index);
    if (n <= 0) {
        text.Empty();
        return;
    }
    // GetTextLen counts without the terminator, so the buffer gets one character more. The count
    // LB_GETTEXT returns sets the final length, and LB_ERR gives an empty string.
    n = (int)::SendMessageW(m_hWnd, LB_GETTEXT, (WPARAM)index, (LPARAM)text.GetBufferSetLength(n + 1));
    text.ReleaseBuffer(n < 0 ? 0 : n);
}

void CComboBox::GetLBText(int index, CString& text) const {
    int n = GetLBTextLen(index);
    if (n <= 0) {
        text.Empty();
        return;
    }
    // Works as CListBox::GetText does, with CB_GETLBTEXT; a negative answer (CB_ERR) leaves the
    // text empty.
    n = (int)::SendMessageW(m_hWnd, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text.GetBufferSetLength(n + 1));
    text.ReleaseBuffer(n < 0 ? 0 : n);
}

BOOL CProgressCtrl::SetMarquee(BOOL on, int intervalMs) {
    // on goes in wParam and the period in lParam; a period of 0 uses the control's default update
    // rate.
    return (BOOL)SendMessage(PBM_SETMARQUEE, on, intervalMs);
}

// --- List view ---

int CListCtrl::InsertColumn(int col, const wchar_t* heading, int format, int width, int subItem) {
    // Only the text and format are always sent. Width and sub-item are added to the mask only when
    // not negative, so -1 keeps the control's defaults.
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.fmt = format;
    c.pszText = const_cast<wchar_t*>(heading ? heading : L"");
    if (width >= 0) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (subItem >= 0) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return InsertColumn(col, &c);
}

int CListCtrl::GetColumnCount() const {
    // The count comes from the list view's header control; a view without a header gives 0.
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    return header ? (int)::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) : 0;
}

int CListCtrl::InsertItem(int item, const wchar_t* text) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<wchar_t*>(text ? text : L"");
    return InsertItem(&it);
}

BOOL CListCtrl::SetItemText(int item, int subItem, const wchar_t* text) {
    LVITEMW it{};
    // LVM_SETITEMTEXTW takes the row in wParam and reads only iSubItem and pszText, so mask and
    // iItem stay zero.
    it.iSubItem = subItem;
    it.pszText = const_cast<wchar_t*>(text ? text : L"");
    return (BOOL)SendMessage(LVM_SETITEMTEXTW, (WPARAM)item, (LPARAM)&it);
}

int CListCtrl::GetItemText(int item, int subItem, wchar_t* buf, int cap) const {
    LVITEMW it{};
    it.iSubItem = subItem;
    it.pszText = buf;
    it.cchTextMax = cap;
    // Returns the number of characters copied, which is at most cap - 1.
    return (int)::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, (WPARAM)item, (LPARAM)&it);
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    // The control reports only the copied length: grow until the text fits with room to spare.
    for (int cap = 256;; cap *= 4) {
        CString text;
        int n = GetItemText(item, subItem, text.GetBufferSetLength(cap), cap);
        // Example: a 300-character text at cap 256 copies 255, so n equals cap - 1 and the loop
        // retries at 1024. There n = 300 < 1023 ends the loop. At 1 << 20 characters the loop
        // stops and returns the text as copied.
        if (n < cap - 1 || cap >= (1 << 20)) {
            text.ReleaseBuffer(n < 0 ? 0 : n);
            return text;
        }
    }
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMW it{};
    it.state = state;
    it.stateMask = mask;
    // Only the bits in mask change. Item -1 applies the change to every row.
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&it);
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = (LPARAM)data;
    return (BOOL)SendMessage(LVM_SETITEMW, 0, (LPARAM)&it);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    // A failed read returns 0, the same value as an item whose data is 0.
    if (!::SendMessageW(m_hWnd, LVM_GETITEMW, 0, (LPARAM)&it)) return 0;
    return (DWORD_PTR)it.lParam;
}

// A position is the selected row's index plus one (0: the walk is over).
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    // With no selection GetNextItem gives -1, so the position is 0 and the walk ends at once.
    int first = GetNextItem(-1, LVNI_SELECTED);
    return (POSITION)(INT_PTR)(first + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    // Example: pos 4 stands for row 3. The search resumes after row 3, and the next selected row r
    // becomes pos r + 1, or 0 when none follows.
    int item = (int)(INT_PTR)pos - 1;
    int next = GetNextItem(item, LVNI_SELECTED);
    pos = (POSITION)(INT_PTR)(next + 1);
    return item;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
    // LVM_GETITEMRECT reads the wanted portion (LVIR_BOUNDS, LVIR_LABEL and so on) from rect->left
    // on input. rect must therefore point to writable memory, and it is overwritten with the
    // result.
    rect->left = (LONG)code;
    return (BOOL)::SendMessageW(m_hWnd, LVM_GETITEMRECT, (WPARAM)item, (LPARAM)rect);
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    // Returns the row index, or -1 when the point is on no row; flags tells which part of the
    // control was hit.
    int item = (int)::SendMessageW(m_hWnd, LVM_HITTEST, 0, (LPARAM)&info);
    if (flags) *flags = info.flags;
    return item;
}

// --- Tree view ---

HTREEITEM CTreeCtrl::InsertItem(const wchar_t* text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW ins{};
    // The TVI_ROOT and TVI_LAST defaults add a top-level item after the existing ones.
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<wchar_t*>(text ? text : L"");
    return InsertItem(&ins);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    TVITEMW it{};
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = item;
    // A failed query reports no children.
    if (!::SendMessageW(m_hWnd, TVM_GETITEMW, 0, (LPARAM)&it)) return FALSE;
    return it.cChildren != 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    // Grows the buffer as CListCtrl::GetItemText does, but takes the length from the copied text's
    // terminator, because TVM_GETITEMW reports only success. A text of cap - 1 characters or more
    // may be cut, so the loop retries four times larger.
    for (int cap = 256;; cap *= 4) {
        CString text;
        TVITEMW it{};
        it.mask = TVIF_TEXT | TVIF_HANDLE;
        it.hItem = item;
        it.pszText = text.GetBufferSetLength(cap);
        it.cchTextMax = cap;
        // A failed query at any size gives an empty string.
        if (!::SendMessageW(m_hWnd, TVM_GETITEMW, 0, (LPARAM)&it)) return CString();
        text.ReleaseBuffer();
        if (text.GetLength() < cap - 1 || cap >= (1 << 20)) return text;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const wchar_t* text) {
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = const_cast<wchar_t*>(text ? text : L"");
    return (BOOL)SendMessage(TVM_SETITEMW, 0, (LPARAM)&it);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEMW it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    if (!::SendMessageW(m_hWnd, TVM_GETITEMW, 0, (LPARAM)&it)) return 0;
    return (DWORD_PTR)it.lParam;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TVITEMW it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    it.lParam = (LPARAM)data;
    return (BOOL)SendMessage(TVM_SETITEMW, 0, (LPARAM)&it);
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
    UINT state = (UINT)::SendMessageW(m_hWnd, TVM_GETITEMSTATE, (WPARAM)item, TVIS_STATEIMAGEMASK);
    // The state image index sits in bits 12 to 15. Only index 2 counts as checked, so 0 (no check
    // box) and 1 both read as unchecked.
    return ((state & TVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
    TVITEMW it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = item;
    it.stateMask = TVIS_STATEIMAGEMASK;
    // INDEXTOSTATEIMAGEMASK shifts the index into bits 12 to 15, and stateMask limits the change
    // to those bits.
    it.state = INDEXTOSTATEIMAGEMASK(check ? 2 : 1);
    return (BOOL)SendMessage(TVM_SETITEMW, 0, (LPARAM)&it);
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const {
    TVHITTESTINFO info{};
    info.pt = pt;
    // Null when the point is on no item.
    auto item = (HTREEITEM)::SendMessageW(m_hWnd, TVM_HITTEST, 0, (LPARAM)&info);
    if (flags) *flags = info.flags;
    return item;
}
