// The window object: a C++ object bound to one HWND, with the usual window operations and the
// routing of the window's messages to virtual handlers and to the class's message map.
//
// The object is found from its HWND through a window property, so any thread (a worker that
// created the window, or one that sends to it) reaches the same object.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "Geometry.h"
#include "MessageMap.h"
#include "MfcString.h"

// <windowsx.h> defines SubclassWindow as a two-argument macro; the member of that name wins here.
#ifdef SubclassWindow
#undef SubclassWindow
#endif

class CDC;
class CFont;
class CMenu;
class CScrollBar;
class CDataExchange;

#ifndef afx_msg
#define afx_msg
#endif

// Asks the system for WM_MOUSELEAVE once the cursor leaves `hwnd` (a window of this thread), at once
// when it has left already; does nothing while that is asked, so it may be called at every mouse move.
void AfxTrackMouseLeave(HWND hwnd);

class CWnd {
public:
    CWnd() = default;
    // Only for the z-order targets below: an object standing for a special HWND value.
    struct ZOrderTag {};
    CWnd(ZOrderTag, HWND special) : m_hWnd(special) {}
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // --- Binding of objects and windows ---
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object bound to the window, or a temporary wrapper (kept by the layer, never deleted by
    // the caller) when none is bound; NULL for NULL.
    static CWnd* FromHandle(HWND hwnd);
    // Only the bound object, or NULL.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Binds the object without routing the window's messages to it.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Binds the object and routes the window's messages through it (unknown ones go on to the
    // window's previous procedure).
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // --- Creation and destruction ---
    // A NULL class name uses the layer's plain window class (double clicks, arrow cursor).
    virtual BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* createParam = nullptr);
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void* createParam = nullptr);
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                  int cx, int cy, HWND parent, HMENU idOrMenu, void* createParam = nullptr);
    virtual BOOL DestroyWindow();

    // --- Messages ---
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageW(m_hWnd, msg, wp, lp); }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::PostMessageW(m_hWnd, msg, wp, lp); }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
        return ::SendDlgItemMessageW(m_hWnd, id, msg, wp, lp);
    }
    // The window's previous procedure (or DefWindowProc) for a message.
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // The previous procedure for the message being handled now; its result is also the message's.
    LRESULT Default();
    // Keyboard and mouse messages pass here before dispatch; TRUE when consumed.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Gives each bound window from msg's target up to its top-level window a PreTranslateMessage.
    static BOOL WalkPreTranslateTree(MSG* msg);

    // --- Dialog items ---
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int id) { return (int)::SetWindowLongPtrW(m_hWnd, GWLP_ID, id); }
    void SetDlgItemText(int id, const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    int GetDlgItemText(int id, wchar_t* buf, int cap) const { return (int)::GetDlgItemTextW(m_hWnd, id, buf, cap); }
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
    UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL isSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, id, ok, isSigned);
    }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    int GetCheckedRadioButton(int first, int last) const;
    // Moves data between the dialog's controls and members (DoDataExchange); FALSE when a value failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    // --- State, position and size ---
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
    // `after` is a window, &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost or NULL.
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void ClientToScreen(LPPOINT pt) const { ::ClientToScreen(m_hWnd, pt); }
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT pt) const { ::ScreenToClient(m_hWnd, pt); }
    void ScreenToClient(LPRECT rect) const;
    void MapWindowPoints(CWnd* to, LPPOINT pts, UINT count) const {
        ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, pts, count);
    }
    void MapWindowPoints(CWnd* to, LPRECT rect) const {
        ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rect), 2);
    }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const {
        wp->length = sizeof(*wp);
        return ::GetWindowPlacement(m_hWnd, wp);
    }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp) { return ::SetWindowPlacement(m_hWnd, wp); }
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);

    // --- Family ---
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
    CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
    CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* WindowFromPoint(POINT pt) { return FromHandle(::WindowFromPoint(pt)); }

    // --- Painting ---
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, rect, rgn, flags);
    }
    void SetRedraw(BOOL redraw = TRUE) { ::SendMessageW(m_hWnd, WM_SETREDRAW, redraw, 0); }
    // A device context of the client area: release it with ReleaseDC (which deletes the object).
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);

    // --- Texts, fonts, icons, menus ---
    void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
    int GetWindowText(wchar_t* buf, int cap) const { return ::GetWindowTextW(m_hWnd, buf, cap); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetFont(CFont* font, BOOL redraw = TRUE);
    // The window's font as a wrapper owned by this object (valid until the next call).
    CFont* GetFont() const;
    HICON SetIcon(HICON icon, BOOL big) { return (HICON)::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, (LPARAM)icon); }
    HICON GetIcon(BOOL big) const { return (HICON)::SendMessageW(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0); }
    // The system menu as a wrapper owned by this object.
    CMenu* GetSystemMenu(BOOL revert) const;
    // AfxTrackMouseLeave for this window (its OnMouseLeave).
    void TrackMouseLeave();
    // A box owned by this window through the program's box (AfxShowMessageBox): in the face set for
    // the interface's language, captioned with the application's name when no caption is given.
    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);

    // --- Timers ---
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

    // --- Scroll bars ---
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE) {
        ::SetScrollInfo(m_hWnd, bar, info, redraw);
        return TRUE;
    }
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
    void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE) {
        ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
    }
    void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, bar, show); }
    int GetScrollLimit(int bar) const;

    // --- Handlers: each default passes the message on to the previous procedure ---
    // The first message of a window of the layer's own class (the object is bound already);
    // FALSE ends the creation.
    afx_msg virtual BOOL OnNcCreate(LPCREATESTRUCT cs);
    afx_msg virtual int OnCreate(LPCREATESTRUCT cs);
    afx_msg virtual void OnDestroy();
    afx_msg virtual void OnNcDestroy();
    afx_msg virtual void OnClose();
    afx_msg virtual void OnPaint();
    afx_msg virtual BOOL OnEraseBkgnd(CDC* dc);
    afx_msg virtual void OnSize(UINT type, int cx, int cy);
    afx_msg virtual void OnMove(int x, int y);
    afx_msg virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg virtual void OnTimer(UINT_PTR id);
    afx_msg virtual void OnShowWindow(BOOL show, UINT status);
    afx_msg virtual void OnSysCommand(UINT id, LPARAM lp);
    // nCtlColor is one of CTLCOLOR_BTN, _DLG, _EDIT, _LISTBOX, _MSGBOX, _SCROLLBAR, _STATIC.
    afx_msg virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg virtual void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg virtual void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg virtual void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg virtual void OnRButtonDown(UINT flags, CPoint pt);
    afx_msg virtual void OnRButtonUp(UINT flags, CPoint pt);
    afx_msg virtual void OnRButtonDblClk(UINT flags, CPoint pt);
    afx_msg virtual void OnMButtonDown(UINT flags, CPoint pt);
    afx_msg virtual void OnMButtonUp(UINT flags, CPoint pt);
    afx_msg virtual void OnMButtonDblClk(UINT flags, CPoint pt);
    afx_msg virtual void OnMouseMove(UINT flags, CPoint pt);
    // WM_MOUSELEAVE: the cursor left the window after a TrackMouseEvent asked for it.
    afx_msg virtual void OnMouseLeave();
    // pt in screen coordinates.
    afx_msg virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    afx_msg virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg virtual UINT OnGetDlgCode();
    afx_msg virtual void OnSetFocus(CWnd* oldWnd);
    afx_msg virtual void OnKillFocus(CWnd* newWnd);
    afx_msg virtual void OnContextMenu(CWnd* wnd, CPoint pt);
    afx_msg virtual void OnDropFiles(HDROP drop);
    afx_msg virtual HCURSOR OnQueryDragIcon();
    afx_msg virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    afx_msg virtual void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);

    // WM_COMMAND: the message map's command entries; TRUE when handled.
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    // WM_NOTIFY: the message map's notify entries; TRUE when handled, *result the reply.
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result);

    static const ::dv::mfc::MsgMap* GetThisMessageMap();

protected:
    virtual const ::dv::mfc::MsgMap* GetMessageMap() const { return GetThisMessageMap(); }
    // The whole routing of one message; overridable to see every message first.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // Routes to the map and the handlers; FALSE when nobody took the message.
    virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    // Called once the object is bound and routed.
    virtual void PreSubclassWindow() {}
    // Called after the window's last message; the object is no longer bound (may delete itself).
    virtual void PostNcDestroy() {}
    // Looks up `kind` entries of the map chain.
    const ::dv::mfc::MsgMapEntry* FindEntry(::dv::mfc::MapKind kind, UINT message, UINT code, UINT id) const;

    // Class name of the layer's plain window class (registered on first use).
    static const wchar_t* DefaultClassName();

    WNDPROC m_pfnSuper = nullptr;

public:
    // The procedure of every routed window (the layer's classes and subclassed windows).
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

private:
    struct CurrentMsg {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        LRESULT result;       // of Default(), when called
        bool defaultCalled;
    };
    // Runs one message through the object with its current-message frame.
    static LRESULT Route(CWnd* wnd, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    CurrentMsg* m_pCurrentMsg = nullptr;
    mutable CFont* m_pFontView = nullptr;
    mutable CMenu* m_pSysMenuView = nullptr;
    void ReleaseViews();
    friend class CDialog;
};

// Targets for SetWindowPos's z order.
extern const CWnd wndTop;
extern const CWnd wndBottom;
extern const CWnd wndTopMost;
extern const CWnd wndNoTopMost;

// Registers (once) a window class of the layer's procedure with these attributes; returns its name.
const wchar_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                   HICON icon = nullptr);
