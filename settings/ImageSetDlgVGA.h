// CImageSetDlgVGA: the camera's external monitor output (template 118): colour processing,
// white-balance gains, camera gain and shutter, two overlay marks, live or frozen picture, and
// storing the set in the camera. Every change goes to the camera at once.
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"
#include "mfc/Controls.h"

class CCameraUnit;

class CImageSetDlgVGA : public CDialog {
public:
    static constexpr UINT IDD = 118;
    explicit CImageSetDlgVGA(CWnd* parent = nullptr);

    // One overlay mark as its registers hold it.
    struct Mark {
        int centreX = 0, centreY = 0, radiusX = 0, radiusY = 0;  // 16-bit words
        int redGreen = 0;  // red in the low byte
        int blue = 0;      // blue in the low byte, the register's high byte kept
    };

    int m_bReady = 0;
    int m_nCamera = 0;
    Mark m_Mark[2];
    CComboBox m_Resolution;  // 4501
    CComboBox m_PixelClock;  // 1096

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void OnColorWhiteBalance();
    void OnWhiteBalanceLock();
    void OnVideoDisplay();
    void OnSnapshot();
    void OnLine1();
    void OnLine2();
    void SaveToCamera();
    void OnDefault();
    void OnSelectOutputResolution();
    void OnSelectPixelClock();

    // Trackbar (0 for none), edit and spin: range min..max (max at most 32767), one tick, position.
    void InitSliderEditSpin(int sliderId, int editId, int spinId, int min, int max, int pos, int tick);
    void DisableAutoIrisControls();

    // The message boxes and the colour dialog, overridable so tests can answer them.
    virtual int AskStore();         // IDYES or IDNO
    virtual void WarnStillShown();
    virtual bool PickColor(COLORREF& color);

    DECLARE_MESSAGE_MAP()

protected:
    CCameraUnit& Camera() const;
    int ReadReg(int reg);
    void WriteReg(int reg, int value);
    void SetMarkColor(int mark, COLORREF color);
    void ApplyEdit(int editId);
    void EnableGainControls(BOOL enable);
    void LoadGains();

private:
    // The swatch statics draw their own background: each gets its mark's colour brush.
    struct Brush {
        HBRUSH handle = nullptr;
        COLORREF color = 0;
        ~Brush() { if (handle) ::DeleteObject(handle); }
    };
    Brush m_Swatch[2];
};
