// CAutoIrisSetDlg: the automatic-exposure popup (dialog 120) at the cursor: exposure or global
// gain as the adjusted value (exclusive boxes; unchecking keeps the kind as -1 or -2, off) and
// the target level 0-255, copied to the other camera with the "AI" link.
#pragma once
#include "measure/ToolPopupDlg.h"

class CAutoIrisSetDlg : public CToolPopupDlg {
public:
    explicit CAutoIrisSetDlg(CWnd* parent = nullptr);

    int m_bReady = 0;
    int m_nCamera = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void OnKind(int box);
    void OnLevelEdit();
};
