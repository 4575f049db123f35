// Where the control panel's popups, the tool pickers and the modeless settings dialogs appear: at
// the mouse cursor, kept inside the monitor under it; and the slider rows those popups share (a
// trackbar, an edit and an up-down control holding one value).
#pragma once
#include <windows.h>

class CWnd;

// Distance kept from a monitor's edges.
constexpr int kPopupMonitorMargin = 10;
// Size of a tool picker at 96 dpi.
constexpr int kPickerWidth96 = 150;
constexpr int kPickerHeight96 = 100;

// The top-left corner of a `size` window placed at `topLeft`, moved into the first of the
// `count` monitor rectangles that contains `cursor`: left, top, right and bottom edge tested in
// that order, each on the values the previous tests left, a margin of 10 pixels. A cursor on no
// listed monitor leaves the corner as it is.
POINT ClampToMonitor(POINT topLeft, SIZE size, POINT cursor, const RECT* monitors, int count);

// The dialog's centre at the cursor, clamped into the application's monitor table; size and
// z-order unchanged.
void PlacePopupAtCursor(CWnd& dlg);
// The dialog's right edge at the cursor's x, its vertical centre at the cursor's y, clamped.
void PlacePopupBesideCursor(CWnd& dlg);
// The dialog's bottom-right corner at the cursor, clamped.
void PlacePopupAboveLeftOfCursor(CWnd& dlg);
// The dialog's top-left corner at the cursor, clamped.
void PlacePopupBelowRightOfCursor(CWnd& dlg);
// As PlacePopupAtCursor with the current size, then sized 150 x 100 at 96 dpi (scaled).
void PlacePickerAtCursor(CWnd& dlg);

// Slider range minimum..maximum with one tick at `tick` and the position; the up-down control's
// range and position as 32-bit values, its buddy the edit; the edit shows the position (signed).
void InitSliderSpinPair(CWnd& dlg, int sliderId, int editId, int spinId, int minimum, int maximum, int position,
                        int tick);
// The up-down position (32 bits; its buddy edit then shows it) and the slider position (redrawn).
void SetSliderSpinPos(CWnd& dlg, int spinId, int sliderId, int position);
// `value` held to the up-down control's range: a row's typed number before it is stored or
// applied, so that box, record and camera agree.
int ClampToSpinRange(const CWnd& dlg, int spinId, int value);
