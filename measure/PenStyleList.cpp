/*
 * Fills a pen-style combo box with the five localised names and maps a stored style to a GDI pen
 * style.
 */
#include "measure/PenStyleList.h"

#include "app/AppTexts.h"
#include "mfc/Mfc.h"
#include "res/ids_overlays.h"

namespace {

constexpr UINT kPenStyleTexts[kPenStyleCount] = {IDS_PEN_SOLID, IDS_PEN_DASH, IDS_PEN_DOT, IDS_PEN_DASHDOT,
                                                 IDS_PEN_DASHDOTDOT};

}  // namespace

void FillPenStyleList(CWnd& dlg, int listId, int style) {
    dlg.SendDlgItemMessage(listId, CB_RESETCONTENT);
    // The texts follow the order of the GDI styles, so a list index is the pen style itself.
    for (UINT textId : kPenStyleTexts) {
        wchar_t text[kTextMax];
        dlg.SendDlgItemMessage(listId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(text, textId)));
    }
    dlg.SendDlgItemMessage(listId, CB_SETCURSEL, static_cast<WPARAM>(style));
}

// Example: a stored 7 or -1 becomes PS_SOLID; 2 stays 2.
int GdiPenStyle(int style) { return style >= 0 && style < kPenStyleCount ? style : PS_SOLID; }
