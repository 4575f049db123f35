// The image filter dialog (template 116).
//
// STANDIN: only what its window-less uses need until the dialog itself joins: the camera index and
// the per-model registry reader and writer (camera start-up, camera settings changes).
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"

class CImageSetDlg : public CDialog {
public:
    static constexpr UINT IDD = 116;
    explicit CImageSetDlg(CWnd* parent = nullptr);

    // Camera record 0 or 1 of the application object; the caller sets it first.
    int m_nCamera = 0;

    // Per-model registry values of the camera's model into its record (the filter dialog's set of
    // "Gain" values); the bits of the sub-keys read, 0 when the camera's defaults were filled.
    int LoadFilterSettings();
    // The record's values into the registry; the bits of the sub-keys written.
    int SaveFilterSettings();
};
