// The standard and common controls as thin wrappers. Bind one to a dialog control with
// DDX_Control (or SubclassDlgItem), or make one with Create.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "Wnd.h"

class CImageList;

// Base of the wrappers: creation of a control of a given window class.
class CControl : public CWnd {
protected:
    // Creates a child window of class className with the given control id through CWnd::CreateEx.
    // Each wrapper's Create picks the class and any extended style.
    BOOL CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, DWORD exStyle = 0) {
        return CreateEx(exStyle, className, text, style, rect, parent, id);
    }
};

// Wraps a STATIC control. Its Create gives the id 0xffff by default, so a label needs no id of its
// own.
class CStatic : public CControl {
public:
    BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff) {
        return CreateControl(L"STATIC", text, style, rect, parent, id);
    }
    // STM_SETICON returns the icon that was shown before.
    HICON SetIcon(HICON icon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)icon); }
    HICON GetIcon() const { return (HICON)::SendMessageW(m_hWnd, STM_GETICON, 0, 0); }
    // STM_SETIMAGE shows a bitmap only on a static with the SS_BITMAP style, and returns the
    // previous bitmap.
    HBITMAP SetBitmap(HBITMAP bitmap) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap); }
};

// Wraps the BUTTON class: push buttons, check boxes and radio buttons.
class CButton : public CControl {
public:
    BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(L"BUTTON", text, style, rect, parent, id);
    }
    // Returns BST_UNCHECKED (0), BST_CHECKED (1) or BST_INDETERMINATE (2).
    int GetCheck() const { return (int)::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check); }
    UINT GetState() const { return (UINT)::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0); }
    // Sets or clears the pushed-in highlight, not the check state.
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
    // The button type and other BS_ bits live in the low word of the window style; the mask drops
    // the general WS_ bits above them.
    UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xffff; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // BM_SETIMAGE returns the image that was set before.
    HICON SetIcon(HICON icon) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)icon); }
    HBITMAP SetBitmap(HBITMAP bitmap) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap); }
};

// Wraps an EDIT control; Create always adds the sunken client edge and starts with empty text.
class CEdit : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(L"EDIT", L"", style, rect, parent, id, WS_EX_CLIENTEDGE);
    }
    // An end of -1 selects to the end of the text, and a start of -1 removes the selection. Unless
    // noScroll is set, EM_SCROLLCARET then brings the caret into view.
    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, (WPARAM)start, end);
        if (!noScroll) SendMessage(EM_SCROLLCARET);
    }
    // EM_GETSEL writes, through the two pointers, the start and the position just past the last
    // selected character.
    void GetSel(int& start, int& end) const {
        DWORD s = 0, e = 0;
        ::SendMessageW(m_hWnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        start = (int)s;
        end = (int)e;
    }
    // The text replaces the selection, or goes in at the caret when nothing is selected. canUndo
    // lets the user undo the replacement.
    void ReplaceSel(const wchar_t* text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, (LPARAM)text); }
    // SetLimitText and LimitText send the same message, since EM_SETLIMITTEXT is defined as
    // EM_LIMITTEXT. A limit of 0 asks for the control's largest limit.
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, (WPARAM)max); }
    UINT GetLimitText() const { return (UINT)::SendMessageW(m_hWnd, EM_GETLIMITTEXT, 0, 0); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, readOnly); }
    int GetLineCount() const { return (int)::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0); }
    BOOL GetModify() const { return (BOOL)::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
    // WM_CLEAR deletes the selection; Copy, Cut and Paste go through the clipboard.
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

// Wraps a stand-alone SCROLLBAR control, so every call addresses it with SB_CTL rather than a
// window's own bar.
class CScrollBar : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(L"SCROLLBAR", L"", style, rect, parent, id);
    }
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) {
        ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw);
    }
    // ::SetScrollInfo returns the new position, not success, so its value is dropped and TRUE is
    // returned.
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) {
        ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
        return TRUE;
    }
    // Fills cbSize and fMask before the call, so the caller supplies only the structure; mask
    // chooses which fields come back.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const {
        info->cbSize = sizeof(*info);
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, SB_CTL, info);
    }
};

// Wraps a LISTBOX with a sunken client edge.
class CListBox : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(L"LISTBOX", L"", style, rect, parent, id, WS_EX_CLIENTEDGE);
    }
    // Returns the new index, or LB_ERR or LB_ERRSPACE on failure. A sorted list box places the
    // string by its order.
    int AddString(const wchar_t* text) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)text); }
    // An index of -1 appends. Unlike AddString, this insert does not sort the list.
    int InsertString(int index, const wchar_t* text) { return (int)SendMessage(LB_INSERTSTRING, (WPARAM)index, (LPARAM)text); }
    int DeleteString(UINT index) { return (int)SendMessage(LB_DELETESTRING, index); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return (int)::SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return (int)::SendMessageW(m_hWnd, LB_GETCURSEL, 0, 0); }
    int SetCurSel(int index) { return (int)SendMessage(LB_SETCURSEL, (WPARAM)index); }
    // Positive when the row is selected, 0 when not, LB_ERR on failure.
    int GetSel(int index) const { return (int)::SendMessageW(m_hWnd, LB_GETSEL, (WPARAM)index, 0); }
    // For multiple-selection list boxes: the index goes in lParam, and -1 selects or clears every
    // row.
    int SetSel(int index, BOOL select = TRUE) { return (int)SendMessage(LB_SETSEL, select, index); }
    int GetSelCount() const { return (int)::SendMessageW(m_hWnd, LB_GETSELCOUNT, 0, 0); }
    // Writes up to max row indexes into items and returns how many were written.
    int GetSelItems(int max, LPINT items) const {
        return (int)::SendMessageW(m_hWnd, LB_GETSELITEMS, (WPARAM)max, (LPARAM)items);
    }
    int GetTextLen(int index) const { return (int)::SendMessageW(m_hWnd, LB_GETTEXTLEN, (WPARAM)index, 0); }
    // buf must hold GetTextLen(index) + 1 characters; the CString overload sizes its buffer
    // itself.
    int GetText(int index, wchar_t* buf) const { return (int)::SendMessageW(m_hWnd, LB_GETTEXT, (WPARAM)index, (LPARAM)buf); }
    void GetText(int index, CString& text) const;
    DWORD_PTR GetItemData(int index) const { return (DWORD_PTR)::SendMessageW(m_hWnd, LB_GETITEMDATA, (WPARAM)index, 0); }
    int SetItemData(int index, DWORD_PTR data) { return (int)SendMessage(LB_SETITEMDATA, (WPARAM)index, (LPARAM)data); }
    // A case-insensitive prefix search that starts after startAfter and wraps around; -1 searches
    // from the top. Returns LB_ERR when nothing matches.
    int FindString(int startAfter, const wchar_t* text) const {
        return (int)::SendMessageW(m_hWnd, LB_FINDSTRING, (WPARAM)startAfter, (LPARAM)text);
    }
    // Matches the whole text, ignoring case, with the same start and wrap rules as FindString.
    int FindStringExact(int startAfter, const wchar_t* text) const {
        return (int)::SendMessageW(m_hWnd, LB_FINDSTRINGEXACT, (WPARAM)startAfter, (LPARAM)text);
    }
    // Selects the first prefix match and returns its index, or LB_ERR when there is none.
    int SelectString(int startAfter, const wchar_t* text) {
        return (int)SendMessage(LB_SELECTSTRING, (WPARAM)startAfter, (LPARAM)text);
    }
    int GetTopIndex() const { return (int)::SendMessageW(m_hWnd, LB_GETTOPINDEX, 0, 0); }
    int SetTopIndex(int index) { return (int)SendMessage(LB_SETTOPINDEX, (WPARAM)index); }
    // Returns LB_ERR when index is not a row.
    int GetItemRect(int index, LPRECT rect) const {
        return (int)::SendMessageW(m_hWnd, LB_GETITEMRECT, (WPARAM)index, (LPARAM)rect);
    }
};

// Wraps a COMBOBOX. Unlike the list box and edit wrappers, its Create adds no extended style.
class CComboBox : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(L"COMBOBOX", L"", style, rect, parent, id);
    }
    int AddString(const wchar_t* text) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text); }
    int InsertString(int index, const wchar_t* text) { return (int)SendMessage(CB_INSERTSTRING, (WPARAM)index, (LPARAM)text); }
    int DeleteString(UINT index) { return (int)SendMessage(CB_DELETESTRING, index); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return (int)::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0); }
    // Returns CB_ERR (-1) when nothing is selected.
    int GetCurSel() const { return (int)::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0); }
    // An index of -1 clears the selection and the edit text.
    int SetCurSel(int index) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)index); }
    int GetLBTextLen(int index) const { return (int)::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, (WPARAM)index, 0); }
    // buf must hold GetLBTextLen(index) + 1 characters.
    int GetLBText(int index, wchar_t* buf) const { return (int)::SendMessageW(m_hWnd, CB_GETLBTEXT, (WPARAM)index, (LPARAM)buf); }
    void GetLBText(int index, CString& text) const;
    DWORD_PTR GetItemData(int index) const { return (DWORD_PTR)::SendMessageW(m_hWnd, CB_GETITEMDATA, (WPARAM)index, 0); }
    int SetItemData(int index, DWORD_PTR data) { return (int)SendMessage(CB_SETITEMDATA, (WPARAM)index, (LPARAM)data); }
    int FindString(int startAfter, const wchar_t* text) const {
        return (int)::SendMessageW(m_hWnd, CB_FINDSTRING, (WPARAM)startAfter, (LPARAM)text);
    }
    int FindStringExact(int startAfter, const wchar_t* text) const {
        return (int)::SendMessageW(m_hWnd, CB_FINDSTRINGEXACT, (WPARAM)startAfter, (LPARAM)text);
    }
    int SelectString(int startAfter, const wchar_t* text) {
        return (int)SendMessage(CB_SELECTSTRING, (WPARAM)startAfter, (LPARAM)text);
    }
    BOOL GetDroppedState() const { return (BOOL)::SendMessageW(m_hWnd, CB_GETDROPPEDSTATE, 0, 0); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    // Sets the minimum width, in pixels, of the drop-down list; returns the new width or CB_ERR.
    int SetDroppedWidth(UINT width) { return (int)SendMessage(CB_SETDROPPEDWIDTH, width); }
    // Limits what the user can type into the edit field; 0 means the largest limit.
    BOOL LimitText(int max) { return (BOOL)SendMessage(CB_LIMITTEXT, (WPARAM)max); }
    // An index of -1 asks for the height of the selection field; any other index asks for a list
    // item's height.
    int GetItemHeight(int index) const { return (int)::SendMessageW(m_hWnd, CB_GETITEMHEIGHT, (WPARAM)index, 0); }
    int SetItemHeight(int index, UINT height) { return (int)SendMessage(CB_SETITEMHEIGHT, (WPARAM)index, height); }
};

// Wraps the common-controls progress bar.
class CProgressCtrl : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(PROGRESS_CLASSW, L"", style, rect, parent, id);
    }
    // The 16-bit form puts lower in the low word and upper in the high word, so both must fit a
    // short; SetRange32 takes full ints.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, (WPARAM)lower, upper); }
    // PBM_GETRANGE fills both limits into the PBRANGE. Its wParam only picks which limit is also
    // returned as the result, and that result is ignored here.
    void GetRange(int& lower, int& upper) const {
        PBRANGE r{};
        ::SendMessageW(m_hWnd, PBM_GETRANGE, FALSE, (LPARAM)&r);
        lower = r.iLow;
        upper = r.iHigh;
    }
    int GetPos() const { return (int)::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0); }
    int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)pos); }
    // Adds delta to the position. SetPos, OffsetPos and StepIt each return the previous position,
    // and SetStep returns the previous step.
    int OffsetPos(int delta) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)delta); }
    int SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)step); }
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
    // Marquee mode (the control needs the PBS_MARQUEE style): on or off, update period in ms.
    BOOL SetMarquee(BOOL on, int intervalMs);
};

// Wraps the trackbar control.
class CSliderCtrl : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(TRACKBAR_CLASSW, L"", style, rect, parent, id);
    }
    // The minimum is set without a redraw, and only the second message may redraw. The control
    // therefore repaints at most once, after both limits have changed.
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE) {
        SendMessage(TBM_SETRANGEMIN, FALSE, minPos);
        SendMessage(TBM_SETRANGEMAX, redraw, maxPos);
    }
    void SetRangeMin(int minPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, minPos); }
    void SetRangeMax(int maxPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, maxPos); }
    int GetRangeMin() const { return (int)::SendMessageW(m_hWnd, TBM_GETRANGEMIN, 0, 0); }
    int GetRangeMax() const { return (int)::SendMessageW(m_hWnd, TBM_GETRANGEMAX, 0, 0); }
    void GetRange(int& minPos, int& maxPos) const {
        minPos = GetRangeMin();
        maxPos = GetRangeMax();
    }
    int GetPos() const { return (int)::SendMessageW(m_hWnd, TBM_GETPOS, 0, 0); }
    // Always redraws (wParam TRUE) at the new position.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    // Places a tick mark every freq positions, on a trackbar with the TBS_AUTOTICKS style.
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, (WPARAM)freq); }
    BOOL SetTic(int pos) { return (BOOL)SendMessage(TBM_SETTIC, 0, pos); }
    void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
    int SetPageSize(int size) { return (int)SendMessage(TBM_SETPAGESIZE, 0, size); }
    int GetPageSize() const { return (int)::SendMessageW(m_hWnd, TBM_GETPAGESIZE, 0, 0); }
    int SetLineSize(int size) { return (int)SendMessage(TBM_SETLINESIZE, 0, size); }
    int GetLineSize() const { return (int)::SendMessageW(m_hWnd, TBM_GETLINESIZE, 0, 0); }
};

// Wraps the up-down control.
class CSpinButtonCtrl : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(UPDOWN_CLASSW, L"", style, rect, parent, id);
    }
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, hence the
    // swapped arguments.
    void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, (WPARAM)lower, upper); }
    // Both limits come back through the two pointers, so GetRange also returns the full 32-bit
    // range.
    void GetRange32(int& lower, int& upper) const {
        ::SendMessageW(m_hWnd, UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
    }
    void GetRange(int& lower, int& upper) const { GetRange32(lower, upper); }
    // The 16-bit position (high word non-zero when the buddy's text is not a number).
    int GetPos() const { return (int)::SendMessageW(m_hWnd, UDM_GETPOS, 0, 0); }
    // Only the low 16 bits of pos are sent; SetPos32 takes larger values.
    int SetPos(int pos) { return (int)SendMessage(UDM_SETPOS, 0, MAKELPARAM(pos, 0)); }
    // When error is given, it is set non-zero if the buddy's text is not a valid number.
    int GetPos32(BOOL* error = nullptr) const { return (int)::SendMessageW(m_hWnd, UDM_GETPOS32, 0, (LPARAM)error); }
    int SetPos32(int pos) { return (int)SendMessage(UDM_SETPOS32, 0, pos); }
    // Returns the previous buddy through FromHandle, or null when there was none.
    CWnd* SetBuddy(CWnd* buddy) { return FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)(buddy ? buddy->m_hWnd : nullptr))); }
    CWnd* GetBuddy() const { return FromHandle((HWND)::SendMessageW(m_hWnd, UDM_GETBUDDY, 0, 0)); }
    // Sets base 10 or 16 for the number shown in the buddy.
    int SetBase(int base) { return (int)SendMessage(UDM_SETBASE, (WPARAM)base); }
    // accel points to count entries, each giving the step to use once the button has been held for
    // a number of seconds.
    BOOL SetAccel(int count, UDACCEL* accel) { return (BOOL)SendMessage(UDM_SETACCEL, (WPARAM)count, (LPARAM)accel); }
};

// Position of a walk over the selected rows: GetFirstSelectedItemPosition / GetNextSelectedItem.
typedef struct DvListPosition* POSITION;

// Wraps the list-view control with a sunken client edge.
class CListCtrl : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(WC_LISTVIEWW, L"", style, rect, parent, id, WS_EX_CLIENTEDGE);
    }
    DWORD GetExtendedStyle() const { return (DWORD)::SendMessageW(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0); }
    // A wParam of 0 applies style to every extended style bit, so bits not in style are cleared.
    // Returns the previous styles.
    DWORD SetExtendedStyle(DWORD style) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style); }
    int InsertColumn(int col, const wchar_t* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    // Returns the new column's index, or -1.
    int InsertColumn(int col, const LVCOLUMNW* column) {
        return (int)SendMessage(LVM_INSERTCOLUMNW, (WPARAM)col, (LPARAM)column);
    }
    BOOL DeleteColumn(int col) { return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)col); }
    int GetColumnWidth(int col) const { return (int)::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, (WPARAM)col, 0); }
    BOOL SetColumnWidth(int col, int width) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)col, width); }
    // Number of columns (from the header).
    int GetColumnCount() const;
    int InsertItem(int item, const wchar_t* text);
    // Returns the new row's index, or -1; the item's iSubItem must be 0.
    int InsertItem(const LVITEMW* item) { return (int)SendMessage(LVM_INSERTITEMW, 0, (LPARAM)item); }
    BOOL DeleteItem(int item) { return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)item); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    int GetItemCount() const { return (int)::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0); }
    BOOL SetItemText(int item, int subItem, const wchar_t* text);
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, wchar_t* buf, int cap) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    // Returns only the state bits in mask, such as LVIS_SELECTED or LVIS_FOCUSED.
    UINT GetItemState(int item, UINT mask) const {
        return (UINT)::SendMessageW(m_hWnd, LVM_GETITEMSTATE, (WPARAM)item, mask);
    }
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    // A start of -1 searches from the first row. The flags, such as LVNI_SELECTED, go in the low
    // word.
    int GetNextItem(int start, int flags) const {
        return (int)::SendMessageW(m_hWnd, LVM_GETNEXTITEM, (WPARAM)start, MAKELPARAM(flags, 0));
    }
    UINT GetSelectedCount() const { return (UINT)::SendMessageW(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0); }
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    // With partialOk set, a row that is already partly visible is not scrolled.
    BOOL EnsureVisible(int item, BOOL partialOk) {
        return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)item, partialOk);
    }
    int GetTopIndex() const { return (int)::SendMessageW(m_hWnd, LVM_GETTOPINDEX, 0, 0); }
    int GetCountPerPage() const { return (int)::SendMessageW(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0); }
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    int HitTest(CPoint pt, UINT* flags = nullptr) const;
    BOOL SetBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, (LPARAM)c); }
    BOOL SetTextColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, (LPARAM)c); }
    BOOL SetTextBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, (LPARAM)c); }
    CWnd* GetHeaderCtrl() const { return FromHandle((HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0)); }
};

// Wraps the tree-view control with a sunken client edge.
class CTreeCtrl : public CControl {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControl(WC_TREEVIEWW, L"", style, rect, parent, id, WS_EX_CLIENTEDGE);
    }
    HTREEITEM InsertItem(const wchar_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Returns the new item's handle, or null on failure.
    HTREEITEM InsertItem(LPTVINSERTSTRUCTW insert) { return (HTREEITEM)SendMessage(TVM_INSERTITEMW, 0, (LPARAM)insert); }
    BOOL DeleteItem(HTREEITEM item) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)item); }
    // Deleting TVI_ROOT removes every item.
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
    UINT GetCount() const { return (UINT)::SendMessageW(m_hWnd, TVM_GETCOUNT, 0, 0); }
    // code is a TVGN_ value. Each helper below fixes one, and passes a null item where that code
    // ignores the item.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return (HTREEITEM)::SendMessageW(m_hWnd, TVM_GETNEXTITEM, code, (LPARAM)item);
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Selects item and expands its parent as needed to show it; a null item clears the selection.
    BOOL SelectItem(HTREEITEM item) { return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_CARET, (LPARAM)item); }
    // code is TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE.
    BOOL Expand(HTREEITEM item, UINT code) { return (BOOL)SendMessage(TVM_EXPAND, code, (LPARAM)item); }
    BOOL EnsureVisible(HTREEITEM item) { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)item); }
    BOOL ItemHasChildren(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const wchar_t* text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    // Check boxes (TVS_CHECKBOXES): state image 2 is checked, 1 unchecked.
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
    HTREEITEM HitTest(CPoint pt, UINT* flags = nullptr) const;
};
