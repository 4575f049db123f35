/*
 * Places popups and pickers near the cursor, clamped into the application's monitor table, and
 * sets up the trackbar, edit and up-down rows those popups use. Every placement reads the cursor
 * and window size, computes a wanted corner and passes it through ClampToMonitor before moving the
 * window without resizing it.
 */
#include "measure/PopupPlacement.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "app/MeasureApp.h"

namespace {

POINT CursorPos() {
    POINT pt = {};
    ::GetCursorPos(&pt);
    return pt;
}

SIZE WindowSize(const CWnd& dlg) {
    RECT r = {};
    dlg.GetWindowRect(&r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Moves the window's corner to `topLeft` clamped into the monitor under the cursor.
void MoveClamped(CWnd& dlg, POINT topLeft, SIZE size, POINT cursor) {
    // The monitor is chosen by the cursor, not by the window, so a popup opened at a monitor edge
    // stays on the monitor the mouse is on.
    const POINT p = ClampToMonitor(topLeft, size, cursor, theApp.m_pMonitorRects, theApp.m_nMonitors);
    dlg.SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

POINT ClampToMonitor(POINT topLeft, SIZE size, POINT cursor, const RECT* monitors, int count) {
    const RECT* monitor = nullptr;
    // The first matching rectangle wins; a null table or a count of 0 finds none.
    for (int i = 0; monitors && i < count && !monitor; ++i)
        if (::PtInRect(&monitors[i], cursor)) monitor = &monitors[i];
    if (!monitor) return topLeft;
    POINT p = topLeft;
    // Left and top are tested first, so a window larger than the monitor ends up pulled back by
    // the right and bottom tests. Example: monitor 0,0,1920,1080, size 400 x 300 at 1700,900 gives
    // x = 1920 - 400 - 10 = 1510 and y = 1080 - 300 - 10 = 770.
    if (p.x < monitor->left) p.x = monitor->left + kPopupMonitorMargin;
    if (p.y < monitor->top) p.y = monitor->top + kPopupMonitorMargin;
    if (monitor->right < p.x + size.cx) p.x = monitor->right - size.cx - kPopupMonitorMargin;
    if (monitor->bottom < p.y + size.cy) p.y = monitor->bottom - size.cy - kPopupMonitorMargin;
    return p;
}

void PlacePopupAtCursor(CWnd& dlg) {
    const POINT cursor = CursorPos();
    const SIZE size = WindowSize(dlg);
    // Example: cursor 100,100 and size 400 x 300 ask for -100,-50, which a monitor at 0,0 clamps
    // to 10,10.
    MoveClamped(dlg, POINT{cursor.x - size.cx / 2, cursor.y - size.cy / 2}, size, cursor);
}

void PlacePopupBesideCursor(CWnd& dlg) {
    const POINT cursor = CursorPos();
    const SIZE size = WindowSize(dlg);
    MoveClamped(dlg, POINT{cursor.x - size.cx, cursor.y - size.cy / 2}, size, cursor);
}

void PlacePopupAboveLeftOfCursor(CWnd& dlg) {
    const POINT cursor = CursorPos();
    const SIZE size = WindowSize(dlg);
    MoveClamped(dlg, POINT{cursor.x - size.cx, cursor.y - size.cy}, size, cursor);
}

void PlacePopupBelowRightOfCursor(CWnd& dlg) {
    const POINT cursor = CursorPos();
    MoveClamped(dlg, cursor, WindowSize(dlg), cursor);
}

void PlacePickerAtCursor(CWnd& dlg) {
    PlacePopupAtCursor(dlg);
    // Sized after placing, so the clamp used the size the dialog had before, not the picker size.
    dlg.SetWindowPos(nullptr, 0, 0, theApp.m_dpi.ScaleX(kPickerWidth96), theApp.m_dpi.ScaleY(kPickerHeight96),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitSliderSpinPair(CWnd& dlg, int sliderId, int editId, int spinId, int minimum, int maximum, int position,
                        int tick) {
    // The range is set before the position, so the position is not held to an older range.
    dlg.SendDlgItemMessage(sliderId, TBM_SETRANGEMIN, FALSE, minimum);
    dlg.SendDlgItemMessage(sliderId, TBM_SETRANGEMAX, FALSE, maximum);
    dlg.SendDlgItemMessage(sliderId, TBM_CLEARTICS, FALSE, 0);
    dlg.SendDlgItemMessage(sliderId, TBM_SETTIC, 0, tick);
    dlg.SendDlgItemMessage(sliderId, TBM_SETPOS, TRUE, position);
    // The 32-bit messages: a camera's exposure range reaches far past 16 bits, and a cut range or
    // position shows one number in the edit and sends another at the next arrow key.
    dlg.SendDlgItemMessage(spinId, UDM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
    dlg.SendDlgItemMessage(spinId, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
    // The buddy is attached after range and position are set; the edit text is then written
    // explicitly as a signed number.
    dlg.SendDlgItemMessage(spinId, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(dlg.m_hWnd, editId)), 0);
    dlg.SetDlgItemInt(editId, static_cast<UINT>(position), TRUE);
}

void SetSliderSpinPos(CWnd& dlg, int spinId, int sliderId, int position) {
    dlg.SendDlgItemMessage(spinId, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
    dlg.SendDlgItemMessage(sliderId, TBM_SETPOS, TRUE, position);
}

int ClampToSpinRange(const CWnd& dlg, int spinId, int value) {
    int lower = 0, upper = 0;
    ::SendMessageW(::GetDlgItem(dlg.m_hWnd, spinId), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                   reinterpret_cast<LPARAM>(&upper));
    // An up-down control may have its range reversed; std::clamp needs lower <= upper.
    if (lower > upper) std::swap(lower, upper);
    return std::clamp(value, lower, upper);
}
