// CImageSetDlgVGA2: the monitor output of the cameras whose overlay marks have a shown flag of
// their own, centres ranged by the monitor format, two small values of 0..7 and a colour from a
// palette of 16 (template 6231). Shares the rest with the first monitor output dialog.
#pragma once
#include <windows.h>

#include "settings/MonitorOutputDlg.h"

class CImageSetDlgVGA2 : public CMonitorOutputDlg {
public:
    static constexpr UINT IDD = 6231;
    explicit CImageSetDlgVGA2(CWnd* parent = nullptr);

    // One overlay mark: the six registers of its layout.
    struct Mark {
        int flags = 0, centreY = 0, centreX = 0, smallX = 0, smallY = 0, colour = 0;
    };
    Mark m_Mark[2];

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void OnLine1();
    void OnLine2();
    void OnDefault();
    void SaveToCamera();

    DECLARE_MESSAGE_MAP()

protected:
    void ApplyEdit(int editId);
    void OnLine(int mark, int checkId);
    // The strip's cell area in client coordinates: its rectangle shrunk by one pixel.
    bool StripRect(int mark, RECT& rc);
    void WriteColour(int mark, int index);
};
