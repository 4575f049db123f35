// CBinaryDlg: the binarisation popup (dialog 119) at the cursor: the channel compared, the
// binarised display switch and the threshold, each copied to the other camera with the "Binary"
// link; a still picture (or triggered one) is drawn again after a change of the switch or the
// threshold. It stays open while its list is dropped down under the cursor.
#pragma once
#include "measure/ToolPopupDlg.h"

class CBinaryDlg : public CToolPopupDlg {
public:
    explicit CBinaryDlg(CWnd* parent = nullptr);

    int m_bReady = 0;
    int m_nCamera = 0;
    CComboBox m_box;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnTimer(UINT_PTR id) override;

private:
    void OnThresholdEdit();
    // WM_APP_REDRAW_CAMERA for this camera and, with the link, the other one, when not live.
    void Rerender();
    bool ListHoldsCursor();
};
