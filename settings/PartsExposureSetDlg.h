// CPartsExposureSetDlg (part 7): the exposure slider row of part 6, applied only by its "Set"
// button; the edit box moves the slider and the time text without touching record or camera.
#pragma once
#include "settings/PartsExposureDlg.h"

class CPartsExposureSetDlg : public CPartsExposureDlg {
public:
    static constexpr UINT IDD = 10015;

    explicit CPartsExposureSetDlg(CWnd* host);

    BOOL IsSupported() override;
    void EnableControls(BOOL enable) override;
    // From the edit's value, for every camera type.
    void UpdateExposureText() override;

    void OnSet();

    DECLARE_MESSAGE_MAP()
};
