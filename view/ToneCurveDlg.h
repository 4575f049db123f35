// CToneCurveDlg: the tone curve popup (dialog 125), modal at the cursor. The user picks one of
// the four curves and edits its control points in a 256 x 256 graph: a click near a point grabs
// it, elsewhere adds one; a drag moves it to a free column; a drag out of the graph deletes it
// while more than two remain. Every edit rebuilds the curve's tables at once and, when the
// camera is not live, has the main window draw the still picture again. It stays open when the
// cursor leaves; a right click, Enter or Escape ends it.
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"
#include "view/ImageWindowApp.h"

class CCameraUnit;

class CToneCurveDlg : public CDialog {
public:
    explicit CToneCurveDlg(CWnd* parent = nullptr);

    CComboBox m_box;
    int m_nDragX = -1;
    int m_nCamera = 0;
    int m_nCurve = 0;

    // The graph: the plot control shrunk by one pixel on each side, in client coordinates.
    RECT PlotRect();
    void OnCurve();
    void OnReset();

    void SetApp(dv::view::ImageWindowApp* app) { m_pApp = app; }
    dv::view::ImageWindowApp& App() const { return m_pApp ? *m_pApp : dv::view::DefaultImageWindowApp(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;

private:
    CCameraUnit& Camera();
    // The tables rebuilt, the graph repainted and a still picture drawn again.
    void AfterEdit();
    void Rerender();

    dv::view::ImageWindowApp* m_pApp = nullptr;
};
