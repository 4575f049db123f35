// CPartsShortExposureModeDlg (part 11, template 10021): the short exposure mode of the T2 head
// that has one. The host disables the exposure parts while it is on (WM_APP_SHORT_EXPOSURE_MODE,
// wParam 0) and enables them when it goes off (wParam 1).
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsShortExposureModeDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10021;

    explicit CPartsShortExposureModeDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override {}
    BOOL IsSupported() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
};
