// The life of the modeless settings dialogs the application object holds one of (measurement
// settings, calibration, sight circles, counter): shown again when open, else created and stored;
// on the main dialog's closing message destroyed, deleted and cleared.
#pragma once
#include "mfc/Mfc.h"

// Shows the dialog in `slot`, or creates `Dlg` modeless from its template with `parent`, shows it
// and stores it in `slot`. False when it could not be created (nothing stored).
template <class Dlg>
bool OpenModeless(Dlg*& slot, CWnd* parent) {
    if (slot) {
        slot->ShowWindow(SW_SHOW);
        return true;
    }
    auto* dlg = new Dlg(parent);
    if (!dlg->Create(Dlg::IDD, parent)) {
        delete dlg;
        return false;
    }
    dlg->ShowWindow(SW_SHOW);
    slot = dlg;
    return true;
}

// Clears `slot` first, then destroys the window and deletes the dialog.
template <class Dlg>
void CloseModeless(Dlg*& slot) {
    Dlg* dlg = slot;
    if (!dlg) return;
    slot = nullptr;
    dlg->DestroyWindow();
    delete dlg;
}
