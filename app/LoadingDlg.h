// The loading dialog of the camera start: a marquee progress bar shown modally while a worker
// thread opens the cameras. The worker sets m_bDone when it ends; the dialog looks at the flag on
// its timer and closes itself. Enter and Escape do nothing until then.
#pragma once
#include <atomic>

#include "mfc/Mfc.h"

class CLoadingDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimerId = 1010;
    static constexpr UINT kPollMs = 100;
    static constexpr int kMarqueeMs = 50;

    explicit CLoadingDlg(CWnd* parent = nullptr);

    CProgressCtrl m_progress;
    std::atomic<int> m_bDone{0};  // written by the worker thread
    UINT_PTR m_nTimer = kTimerId;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;
};
