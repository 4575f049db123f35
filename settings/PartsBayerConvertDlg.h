// CPartsBayerConvertDlg (part 0): how the frame processing turns the raw mosaic into colour: the
// Bayer phase, the blue, green and red gains in percent, a one-shot white balance and whether only
// the displayed area is converted. It writes record words only; the camera is never called.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsBayerConvertDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10024;
    static constexpr UINT_PTR kAwbTimerId = 1010;
    static constexpr UINT kAwbPollMs = 100;
    // Polls before the white balance is given up (the request stays for the frame processing).
    static constexpr int kAwbPollLimit = 100;

    explicit CPartsBayerConvertDlg(CWnd* host);

    int m_nAwbTimer = -1;  // the running poll timer's id, -1 when none runs
    int m_nAwbPolls = 0;

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override;
    BOOL Reload() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    void OnAwb();
    void OnPhase(UINT id);
    void OnArea();
    // Off 24-bit colour, or on a type without Bayer conversion, every control is disabled.
    void UpdateControlStates();

private:
    void FillControls();
    void CheckPhase();
    void StopAwbPoll();

    DECLARE_MESSAGE_MAP()
};
