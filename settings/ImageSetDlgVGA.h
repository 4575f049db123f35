// CImageSetDlgVGA: the camera's external monitor output (template 118): colour processing,
// white-balance gains, camera gain and shutter, two overlay marks, live or frozen picture, and
// storing the set in the camera. Every change goes to the camera at once.
#pragma once
#include <windows.h>

#include "settings/MonitorOutputDlg.h"

class CImageSetDlgVGA : public CMonitorOutputDlg {
public:
    static constexpr UINT IDD = 118;
    explicit CImageSetDlgVGA(CWnd* parent = nullptr);

    // One overlay mark as its registers hold it.
    struct Mark {
        int centreX = 0, centreY = 0, radiusX = 0, radiusY = 0;  // 16-bit words
        int redGreen = 0;  // red in the low byte
        int blue = 0;      // blue in the low byte, the register's high byte kept
    };

    Mark m_Mark[2];

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void OnWhiteBalanceLock();
    void OnVideoDisplay();
    void OnSnapshot();
    void OnLine1();
    void OnLine2();
    void SaveToCamera();
    void OnDefault();
    void DisableAutoIrisControls();

    // The colour dialog, overridable so tests can answer it.
    virtual bool PickColor(COLORREF& color);

    DECLARE_MESSAGE_MAP()

protected:
    void SetMarkColor(int mark, COLORREF color);
    void ApplyEdit(int editId);

private:
    // The swatch statics draw their own background: each gets its mark's colour brush.
    struct Brush {
        HBRUSH handle = nullptr;
        COLORREF color = 0;
        ~Brush() { if (handle) ::DeleteObject(handle); }
    };
    Brush m_Swatch[2];
};
