// The grid popup (template 130), run modally from the drawing picker: grid shown, spacing and
// offsets (slider rows), colour, pen width, drawn into saved pictures, and the defaults. Every
// change goes into the application object at once; a camera that is not live is redrawn.
// Unlike the other popups it stays open until the cursor is 150 pixels away, and a right click
// does not end it.
#pragma once
#include "app/AppSettings.h"
#include "measure/ToolPopupDlg.h"

// The grid's defaults of "規定値"; whether the grid is shown stays as it is.
void ResetGridDefaults(GridSettings& grid);
// The pen widths the popup offers: 1..3.
int ClampGridWidth(int width);

class CLineSetDlg : public CToolPopupDlg {
public:
    enum { IDD = 130 };
    static constexpr int kTolerance = 150;
    explicit CLineSetDlg(CWnd* parent = nullptr);

    int m_nCamera = 0;  // the current camera when the popup opened
    int m_bInit = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnPaint() override;

private:
    void FillControls();
    void OnRowEdit(int editId);
    void OnWidthEdit();
    void OnDefaults();
    void RequestRedraw();
};
