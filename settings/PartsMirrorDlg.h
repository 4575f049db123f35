// CPartsMirrorDlg (part 20, template 10010): vertical and horizontal mirror of the camera picture.
// Where the camera type's Bayer phase follows a mirror, the phase is swapped with it and the host
// is told to show it (WM_APP_MIRROR_CHANGED). The horizontal box is off where the camera cannot
// mirror horizontally.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsMirrorDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10010;

    explicit CPartsMirrorDlg(CWnd* host);

    BOOL OnInitDialog() override;
    // The camera's default mirrors, applied and shown; the Bayer phase stays as it is.
    void SetDefault() override;
    BOOL Reload() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void ShowMirrors();
    void OnMirror(bool vertical);
};
