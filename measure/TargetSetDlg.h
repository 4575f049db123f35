// The sight-circle dialog (template 163, modeless, one at a time): centre, cross line, circles
// (count, pitch and its unit), pens, colours and text of the sight circles. Every change goes
// into the application object at once; a 400 ms timer shows a centre dragged in the image window.
// Closing sends WM_APP_TARGET_SET_CLOSED to the main dialog, which calls CloseAndDelete.
#pragma once
#include "app/AppSettings.h"
#include "mfc/Mfc.h"

class CMeasureApp;

constexpr UINT_PTR kTargetTimer = 1425;
constexpr UINT kTargetTimerMs = 400;
constexpr int kTargetMaxCircles = 50;
constexpr int kTargetMaxPos = 5000;

// The number of circles drawn: 1..50, so that a typed count cannot stall every frame.
int ClampCircleCount(int count);
// The pitch between circles: at least 1.
int ClampCirclePitch(int pitch);
// The unit name of m_Target.Unit: "um", "mm", "cm", "m", else "pixel".
void TargetUnitName(wchar_t* text, size_t cap, int unit);

class CTargetSetDlg : public CDialog {
public:
    enum { IDD = 163 };
    explicit CTargetSetDlg(CWnd* parent = nullptr);
    ~CTargetSetDlg() override;

    // The main dialog's part of closing: destroys the window, deletes the object, clears the pointer.
    static void CloseAndDelete(CMeasureApp& app);

    POINT m_ptCenter = {};  // the centre the edits show
    int m_bInit = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnPaint() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillLists();
    void FillBoxes();
    void FillNumbers();
    void OnEdit(int id);
    void PickColour(int* colour);
    // Sends the closed message to the main dialog (the top-level window above the parent).
    void NotifyClosed();
};
