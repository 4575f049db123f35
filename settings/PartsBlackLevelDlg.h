// CPartsBlackLevelDlg (part 17): the sensor's black level, typed into an edit box with the camera's
// range beside it, and the automatic black level where the camera has one. No record word: the
// camera holds the value.
#pragma once
#include <memory>

#include "settings/BlackLevelAccess.h"
#include "settings/PartsBaseDlg.h"

class CPartsBlackLevelDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10022;

    explicit CPartsBlackLevelDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override;

    void OnEditChange();
    void OnAuto();

protected:
    // The camera's black level; tests put a recording one in place.
    virtual std::unique_ptr<CBlackLevelAccess> MakeAccess();

private:
    std::unique_ptr<CBlackLevelAccess> m_access;

    DECLARE_MESSAGE_MAP()
};
