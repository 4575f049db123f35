// CFocusDlg: the focus-assist popup (dialog 121) at the cursor. Its bar shows the focus measure
// of the last analysed frame (green), the peak since opening (magenta) and the threshold (red);
// with Ctrl held at opening it also shows the focus slider (FPGA register 48), "Auto" (one sweep
// from "AutoFocus.Min" to "AutoFocus.Max"), "Always" (continuous focusing), the sweep offset and
// the Min/Max bar. Lines on the bars are dragged with the left button. The image window's workers
// measure while the popup is open; the popup reads their results on its 50 ms timer (nothing is
// sent to it). It stays open when the cursor leaves; a right click, Enter or Escape ends it.
#pragma once
#include "mfc/Mfc.h"

class CFocusDlg : public CDialog {
public:
    explicit CFocusDlg(CWnd* parent = nullptr);

    CSliderCtrl m_slider;
    int m_nDragMarker = 0;  // 0 none, 1 threshold, 2 Min, 3 Max
    int m_nPeak = 0;

    void OnAuto();
    // Bar rectangles in client coordinates.
    RECT BarRect(int id);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnTimer(UINT_PTR id) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnOK() override { Close(IDOK); }
    void OnCancel() override { Close(IDCANCEL); }
    // Whether Ctrl is held at opening (tests answer for the keyboard).
    virtual bool CtrlHeld() const;

private:
    void Close(int result);
    void DragTo(POINT pt);
    void DrawFocusBar(HDC dc, const RECT& r);
    void DrawRangeBar(HDC dc, const RECT& r);
    int m_nShownPosition = -1;  // the register position the slider shows
};
