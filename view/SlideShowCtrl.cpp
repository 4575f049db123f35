/*
 * A dialog bar whose seven buttons post fixed messages to the notify window and which the user
 * drags with the right button. OnInitDialog subclasses each button with SlideShowButtonProc, which
 * finds the owning bar, lets TrackDrag see every message and then chains to the saved procedure;
 * OnDestroy puts the saved procedures back. Clicks reach OnCommand, which maps the id through
 * kButtonTable to its message. g_pSlideShowCtrl points to the bar last initialised and is cleared
 * when that bar is destroyed.
 */
#include "view/SlideShowCtrl.h"

#include "app/AppMessages.h"
#include "res/ids_view.h"

CSlideShowCtrl* g_pSlideShowCtrl = nullptr;

namespace {

// The buttons left to right and the message each posts.
constexpr struct {
    int id;
    UINT message;
} kButtonTable[CSlideShowCtrl::kButtonCount] = {
    {IDC_SLIDE_PLAY_BACK, WM_APP_SLIDESHOW_PLAY_BACK}, {IDC_SLIDE_SKIP_PREV, WM_APP_SLIDESHOW_SKIP_PREV},
    {IDC_SLIDE_PREV, WM_APP_SLIDESHOW_PREV},           {IDC_SLIDE_PAUSE, WM_APP_SLIDESHOW_PAUSE},
    {IDC_SLIDE_NEXT, WM_APP_SLIDESHOW_NEXT},           {IDC_SLIDE_SKIP_NEXT, WM_APP_SLIDESHOW_SKIP_NEXT},
    {IDC_SLIDE_PLAY, WM_APP_SLIDESHOW_PLAY},
};
// Ties the resource id to the 134 the constructor passes to CDialog.
static_assert(IDD_SLIDESHOW == 134, "the bar's template");

}  // namespace

UINT CSlideShowCtrl::MessageOf(int id) {
    // A linear search over seven rows; an id not in the table gives 0, which OnCommand takes as
    // not a bar button.
    for (const auto& row : kButtonTable)
        if (row.id == id) return row.message;
    return 0;
}

BOOL CSlideShowCtrl::OnInitDialog() {
    CDialog::OnInitDialog();
    g_pSlideShowCtrl = this;
    for (int i = 0; i < kButtonCount; ++i) {
        Button& b = m_pButtons[i];
        b.id = kButtonTable[i].id;
        b.hwnd = ::GetDlgItem(m_hWnd, b.id);
        if (!b.hwnd) continue;
        b.previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(b.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SlideShowButtonProc)));
    }
    return TRUE;
}

void CSlideShowCtrl::OnDestroy() {
    for (Button& b : m_pButtons) {
        // Restored only while this class's procedure is still installed, so a procedure set later
        // over it is not removed.
        if (b.hwnd && ::IsWindow(b.hwnd) && b.previous &&
            ::GetWindowLongPtrW(b.hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SlideShowButtonProc))
            ::SetWindowLongPtrW(b.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b.previous));
        b.hwnd = nullptr;
    }
    if (g_pSlideShowCtrl == this) g_pSlideShowCtrl = nullptr;
    CDialog::OnDestroy();
}

BOOL CSlideShowCtrl::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (id == IDOK || id == IDCANCEL) return TRUE;  // Enter and Escape leave the bar open
    const UINT message = MessageOf(id);
    // Only a click of a table button posts; other notifications and controls go to CDialog.
    // Posting returns at once, so the main window handles the message later.
    if (!message || HIWORD(wp) != BN_CLICKED) return CDialog::OnCommand(wp, lp);
    if (m_hNotify) ::PostMessageW(m_hNotify, message, 0, 0);
    return TRUE;
}

LRESULT CALLBACK CSlideShowCtrl::SlideShowButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Through the global; a button of another bar (two image windows) through its parent.
    CSlideShowCtrl* bar = g_pSlideShowCtrl;
    if (!bar || bar->m_hWnd != ::GetParent(hwnd))
        bar = dynamic_cast<CSlideShowCtrl*>(CWnd::FromHandlePermanent(::GetParent(hwnd)));
    WNDPROC previous = nullptr;
    for (int i = 0; bar && i < kButtonCount; ++i)
        if (bar->m_pButtons[i].hwnd == hwnd) previous = bar->m_pButtons[i].previous;
    // A window not found among the bar's buttons has no saved procedure to chain to.
    if (!previous) return ::DefWindowProcW(hwnd, msg, wp, lp);
    bar->TrackDrag(hwnd, msg, wp, lp);
    return ::CallWindowProcW(previous, hwnd, msg, wp, lp);
}

void CSlideShowCtrl::TrackDrag(HWND button, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_RBUTTONDOWN) {
        m_bDragging = 1;
        ::SetCapture(button);  // the drag keeps the moves when the cursor runs ahead of the bar
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
        return;
    }
    if (!m_bDragging) return;
    // The drag lasts while the right button alone is held: a move with another button down, or
    // with the right button released, ends it.
    const bool rightOnly = (wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) == MK_RBUTTON;
    if (msg == WM_RBUTTONUP || (msg == WM_MOUSEMOVE && !rightOnly)) {
        m_bDragging = 0;
        if (::GetCapture() == button) ::ReleaseCapture();
        return;
    }
    if (msg != WM_MOUSEMOVE) return;
    POINT cursor = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ::ClientToScreen(button, &cursor);
    RECT window, client;
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // The bar moves by cursor minus client centre: window.left 100, centre at screen x 200 and
    // cursor at 250 give left 150, so the centre lands on the cursor.
    POINT centre = {client.right / 2, client.bottom / 2};
    ::ClientToScreen(m_hWnd, &centre);
    ::SetWindowPos(m_hWnd, nullptr, window.left + cursor.x - centre.x, window.top + cursor.y - centre.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
}
