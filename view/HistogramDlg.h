// CHistogramDlg: the histogram window (dialog 122), one for the whole run, shown 258 x 258 near
// the cursor and hidden again by a right click, Enter or Escape. It plots the four tables of the
// shared histogram (grey black, blue, green, red) that the image window's workers fill while it
// is shown; its 50 ms timer repaints it (no worker sends to it).
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"
#include "view/ImageWindowApp.h"

class CHistogramDlg : public CDialog {
public:
    CHistogramDlg();

    // Shown near the cursor, the histogram switched on, and a still picture analysed again.
    void ShowNearCursor();
    // Hidden, the histogram switched off.
    void Close();

    void SetApp(dv::view::ImageWindowApp* app) { m_pApp = app; }
    dv::view::ImageWindowApp& App() const { return m_pApp ? *m_pApp : dv::view::DefaultImageWindowApp(); }

protected:
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }

private:
    dv::view::ImageWindowApp* m_pApp = nullptr;
};

// The one histogram window of the program, made on first use (owned by `owner`'s top window).
CHistogramDlg& HistogramWindow(CWnd* owner);
