// CImageSetDlgBase: the image-settings host. It has no controls of its own beyond OK, Default and
// Cancel: it creates the 27 camera feature parts as child dialogs, hides those the camera does not
// support and lays the others out. The parts apply their values to the camera at once; OK adds
// the per-model registry store, and Cancel is undone by the opener from its snapshots.
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"
#include "settings/PartsTable.h"

class CPartsBaseDlg;

class CImageSetDlgBase : public CDialog {
public:
    CImageSetDlgBase(UINT templateId, CWnd* parent);
    ~CImageSetDlgBase() override;

    int m_nCamera = 0;
    // Index = part number; null for a part that was not made. The host owns them.
    CPartsBaseDlg* m_pParts[kPartCount] = {};

    virtual void ArrangeParts() = 0;
    // Resizes the window so that its client area becomes cx by cy, without moving it.
    virtual void ResizeClient(int cx, int cy);
    // Per-model registry values with the host's set of "Gain" values.
    virtual int LoadRegistrySettings();
    virtual int SaveRegistrySettings();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnDefault();
    LRESULT OnEnableExposureParts(WPARAM wp, LPARAM lp);

protected:
    // Whether part `number` exists and its window is visible.
    bool IsPartVisible(int number) const;
    // Whether part `number` exists and supports the camera.
    bool IsPartThereAndSupported(int number) const;
    void DestroyParts();

    DECLARE_MESSAGE_MAP()
};
