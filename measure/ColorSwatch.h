// The framed colour swatches of the overlay popups: a static frame painted in a setting's colour;
// a click released inside it opens the system colour dialog with the current colour.
#pragma once
#include <windows.h>

class CWnd;

// The frame's rectangle in the dialog's client coordinates; empty when the control is missing.
RECT SwatchRect(const CWnd& dlg, int frameId);
// Whether the client point lies inside the frame.
bool SwatchHit(const CWnd& dlg, int frameId, POINT client);
// Fills the inside of the frame (its border left as drawn) with `colour`.
void PaintSwatch(const CWnd& dlg, HDC dc, int frameId, COLORREF colour);

// Asks for a colour starting at `*colour`; true and the new colour when the user chose one.
// Tests replace the dialog.
extern bool (*g_pfnPickSwatchColour)(CWnd* parent, COLORREF* colour);
