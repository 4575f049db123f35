// The pen-style drop-down lists of the overlay dialogs: "実線" .. "二点鎖線" (strings 3208-3212),
// the list index being the pen style (solid, dash, dot, dash-dot, dash-dot-dot).
#pragma once
#include <windows.h>

class CWnd;

constexpr int kPenStyleCount = 5;

// Fills the list with the five styles in the interface language and selects `style`.
void FillPenStyleList(CWnd& dlg, int listId, int style);
// A stored pen style as a GDI pen style: 0..4 as they are, anything else solid.
int GdiPenStyle(int style);
