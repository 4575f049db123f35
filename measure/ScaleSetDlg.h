// The zoom popup (template 105): a slider 0..1600 percent with a tick at 100 and "<<"/">>" steps.
// It sets the zoom of the camera that was current when it opened, or of both cameras when the
// two-camera zoom link is on, and tells the main dialog (zoom changed, status pane 10). It ends
// when the cursor is more than 30 pixels away.
#pragma once
#include "measure/ToolPopupDlg.h"

constexpr int kZoomSliderMax = 1600;

// The ">>" step from slider position `a`: 50, 100, 200, 400, 800, then 1600.
int ZoomPopupStepUp(int a);
// The "<<" step: 0 (fit) up to 50, then 50, 100, 200, 400, else 800.
int ZoomPopupStepDown(int a);
// The status text of a zoom: "Fit" for 0, else the percentage.
void ZoomText(wchar_t* text, size_t cap, int zoom);

class CScaleSetDlg : public CToolPopupDlg {
public:
    enum { IDD = 105 };
    static constexpr int kTolerance = 30;
    explicit CScaleSetDlg(CWnd* parent = nullptr);

    // Sets the zoom (both cameras when linked) and sends the two messages to the main dialog.
    void ApplyZoom(int zoom);

    int m_nCamera = 0;
    int m_bInit = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void Step(bool up);
};
