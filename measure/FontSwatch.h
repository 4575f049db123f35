// The font swatches of the measurement settings pages: a framed static that shows "123ABC" in a
// setting's font and text colour; a click on it, or its "変更" button, opens the system font
// dialog (screen fonts with effects) starting from that font and colour.
#pragma once
#include <windows.h>

class CWnd;

// Draws "123ABC" with a transparent background inside the frame (its border left as drawn).
void PaintFontSwatch(const CWnd& dlg, HDC dc, int frameId, const LOGFONTW& font, COLORREF colour);

// Asks for a font and text colour starting at `*font` and `*colour`; true and both written when
// the user chose OK. Tests replace the dialog.
extern bool (*g_pfnPickSwatchFont)(CWnd* parent, LOGFONTW* font, COLORREF* colour);
