// The global gain parts: CPartsGainDlg (part 3, template 10006, never shown) and
// CPartsGainGroupboxDlg (part 4, template 10026, cameras with sensor controls). One slider row
// over the camera's gain range; the edit's change stores the gain and sets it on the camera.
// Under automatic gain (m_AutoIris 2) part 3 leaves the camera to the automatic exposure and
// shows the gain it keeps writing, on a 500 ms timer; part 4 sets the camera gain in any case.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsGainDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10006;
    static constexpr UINT_PTR kFollowTimerId = 101;
    static constexpr UINT kFollowMs = 500;

    explicit CPartsGainDlg(CWnd* host);

    BOOL OnInitDialog() override;
    // The camera's default gain, set; the colour gains sent again unchanged.
    void SetDefault() override;
    BOOL IsSupported() override;
    // The row again over the current range and gain; nothing is sent.
    BOOL Reload() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

protected:
    CPartsGainDlg(UINT templateId, CWnd* host, bool followsAutoGain);
    void FillControls();

private:
    bool m_followsAutoGain;
    bool m_following = false;
};

class CPartsGainGroupboxDlg : public CPartsGainDlg {
public:
    static constexpr UINT IDD = 10026;
    explicit CPartsGainGroupboxDlg(CWnd* host);
    BOOL IsSupported() override;
};
