// CPartsIniDlg (part 25, template 10028): the save and load buttons of the settings file. They
// ask the host (WM_APP_EXPORT_SETTINGS, WM_APP_IMPORT_SETTINGS), which runs the prompts and the
// file; the click returns once the host is done.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsIniDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10028;

    explicit CPartsIniDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override {}
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
};
