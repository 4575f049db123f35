// CMonitorOutputDlg: what the two monitor output dialogs share: camera FPGA access, the colour
// and white-balance boxes, the white-balance gains, camera gain and shutter, the hidden timing
// and pixel clock lists, the trackbar path and the start-up store sequence.
#pragma once
#include <windows.h>

#include "mfc/Controls.h"
#include "mfc/Mfc.h"

class CCameraUnit;

class CMonitorOutputDlg : public CDialog {
public:
    CMonitorOutputDlg(UINT templateId, CWnd* parent);

    int m_bReady = 0;
    int m_nCamera = 0;
    CComboBox m_Resolution;  // 4501
    CComboBox m_PixelClock;  // 1096

    void DoDataExchange(CDataExchange* dx) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

    void OnColorWhiteBalance();
    void OnSelectOutputResolution();
    void OnSelectPixelClock();

    // Trackbar (0 for none), edit and spin: range min..max (max at most 32767), one tick, position.
    void InitSliderEditSpin(int sliderId, int editId, int spinId, int min, int max, int pos, int tick);

    // The message boxes, overridable so tests can answer them.
    virtual int AskStore();  // IDYES or IDNO
    virtual void WarnStillShown();

    DECLARE_MESSAGE_MAP()

protected:
    CCameraUnit& Camera() const;
    int ReadReg(int reg);
    void WriteReg(int reg, int value);
    // Register 96, the hidden lists, the white-balance gains, camera gain and shutter; returns
    // register 96 as read.
    int InitSharedControls();
    // An edit of the gains, the camera gain or the shutter; false for any other edit.
    bool ApplySharedEdit(int editId, int number);
    // Registers 192..200 by camera type, then the store strobe pulse.
    void StoreStartupValues();
    void SetWhiteBalanceGainsToDefault();
    void EnableGainControls(BOOL enable);
    void LoadGains();
};
