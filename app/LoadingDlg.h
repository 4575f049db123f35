// The loading dialog of the camera start: a marquee progress bar shown modally while a worker
// thread opens the cameras. The worker calls Finish when it ends, which sets m_bDone and wakes the
// dialog at once; the dialog also looks at the flag on its timer (a flag set without Finish) and
// closes itself. Enter and Escape do nothing until then.
#pragma once
#include <atomic>

#include "mfc/Mfc.h"

class CLoadingDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimerId = 1010;
    static constexpr UINT kPollMs = 100;
    static constexpr int kMarqueeMs = 50;

    explicit CLoadingDlg(CWnd* parent = nullptr);

    // Called by the worker thread as its last touch of the dialog: sets m_bDone and, when the
    // window is up, posts it the timer's message so that it closes without waiting for a tick.
    void Finish();
    // Before DoModal: the box is centred over `area` (screen coordinates; the image windows) and kept
    // within it sideways where it fits, so that it never lies over the control panel beside them.
    void PlaceOver(const RECT& area);

    CProgressCtrl m_progress;
    std::atomic<int> m_bDone{0};  // written by the worker thread
    UINT_PTR m_nTimer = kTimerId;

private:
    std::atomic<HWND> m_hShown{nullptr};  // the window once its dialog is initialised
    RECT m_area{};                         // where PlaceOver puts the box; empty: the screen's centre
    void MoveIntoArea();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;
};
