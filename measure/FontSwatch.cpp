/*
 * Draws a font sample into a dialog frame, and holds a replaceable pointer to the font picker,
 * which is the system font dialog by default.
 */
#include "measure/FontSwatch.h"

#include <commdlg.h>

#include "measure/ColorSwatch.h"
#include "mfc/Mfc.h"

namespace {

const wchar_t kSample[] = L"123ABC";

bool PickWithFontDialog(CWnd* parent, LOGFONTW* font, COLORREF* colour) {
    // The dialog edits a copy, so a cancel leaves *font and *colour untouched.
    LOGFONTW chosen = *font;
    CHOOSEFONTW cf = {};
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = parent ? parent->m_hWnd : nullptr;
    cf.lpLogFont = &chosen;
    // The dialog opens at the passed font, and effects let rgbColors carry the text colour in and
    // out.
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = *colour;
    if (!::ChooseFontW(&cf)) return false;
    *font = chosen;
    *colour = cf.rgbColors;
    return true;
}

}  // namespace

bool (*g_pfnPickSwatchFont)(CWnd*, LOGFONTW*, COLORREF*) = PickWithFontDialog;

void PaintFontSwatch(const CWnd& dlg, HDC dc, int frameId, const LOGFONTW& font, COLORREF colour) {
    RECT r = SwatchRect(dlg, frameId);
    if (::IsRectEmpty(&r)) return;
    ::InflateRect(&r, -1, -1);
    CFont face;
    face.CreateFontIndirect(&font);
    // A font that fails to create falls back to the stock GUI font.
    const HGDIOBJ oldFont = ::SelectObject(dc, face.m_hObject ? face.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, colour & 0xFFFFFF);
    ::DrawTextW(dc, kSample, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}
