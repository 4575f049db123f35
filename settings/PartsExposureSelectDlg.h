// CPartsExposureSelectDlg (part 8): the exposure as a drop-down list whose entry index is the
// exposure value. Never shown; kept created like every part.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsExposureSelectDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10017;
    static constexpr UINT_PTR kRefreshTimerId = 101;
    static constexpr UINT kRefreshMs = 500;

    explicit CPartsExposureSelectDlg(CWnd* host);

    int m_nRefreshTimer = kRefreshTimerId;

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override;
    void EnableControls(BOOL enable) override;
    BOOL Reload() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    void OnSelChange();

private:
    bool m_refreshRunning = false;

    DECLARE_MESSAGE_MAP()
};
