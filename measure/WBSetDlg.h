// The white-balance popup (template 106) of the camera that was current when it opened: the
// Bayer phase (four radio buttons) and the B, G and R gains in percent (slider rows 0..400). The
// processing workers take the gains from the next frame on.
#pragma once
#include "measure/ToolPopupDlg.h"

class CWBSetDlg : public CToolPopupDlg {
public:
    enum { IDD = 106 };
    explicit CWBSetDlg(CWnd* parent = nullptr);

    int m_nCamera = 0;
    int m_bInit = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void OnGainEdit(int editId);
};
