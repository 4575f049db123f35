/*
 * Finds a dialog's frame control in client coordinates, tests clicks against it and fills its
 * inside with a colour. Colours are picked through a replaceable pointer that opens the system
 * colour dialog.
 */
#include "measure/ColorSwatch.h"

#include "mfc/Mfc.h"

namespace {

bool PickWithColourDialog(CWnd* parent, COLORREF* colour) {
    // CC_FULLOPEN opens the dialog with its custom-colour part shown; on cancel *colour is left
    // unchanged.
    CColorDialog dlg(*colour, CC_FULLOPEN, parent);
    if (dlg.DoModal() != IDOK) return false;
    *colour = dlg.GetColor();
    return true;
}

}  // namespace

bool (*g_pfnPickSwatchColour)(CWnd*, COLORREF*) = PickWithColourDialog;

RECT SwatchRect(const CWnd& dlg, int frameId) {
    RECT r = {};
    const HWND frame = ::GetDlgItem(dlg.m_hWnd, frameId);
    if (!frame) return r;
    ::GetWindowRect(frame, &r);
    ::MapWindowPoints(HWND_DESKTOP, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool SwatchHit(const CWnd& dlg, int frameId, POINT client) {
    const RECT r = SwatchRect(dlg, frameId);
    return ::PtInRect(&r, client) != FALSE;
}

void PaintSwatch(const CWnd& dlg, HDC dc, int frameId, COLORREF colour) {
    RECT r = SwatchRect(dlg, frameId);
    // A missing control gives an empty rectangle, so nothing is painted.
    if (::IsRectEmpty(&r)) return;
    ::InflateRect(&r, -1, -1);
    // The top byte is masked off so that only the RGB part makes the brush. The 1-pixel inset
    // above keeps the frame's border.
    const HBRUSH brush = ::CreateSolidBrush(colour & 0xFFFFFF);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}
