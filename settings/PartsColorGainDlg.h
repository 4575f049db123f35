// CPartsColorGainDlg (part 5): the sensor's four colour channel gains G1, R, B, G2, each a slider
// row over the camera's own range. Only a value that differs from the record is sent to the camera.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsColorGainDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10027;

    explicit CPartsColorGainDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override;
    BOOL Reload() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

    // Enabled with automatic gain off, 24-bit colour and a type with colour gains.
    void UpdateControlStates();

    // One row: its first control id (slider; edit and spin follow), record word and camera calls.
    struct Channel {
        int firstId;
        int index;  // into m_ColorGain
        int (CCameraUnit::*min)();
        int (CCameraUnit::*max)();
        int (CCameraUnit::*apply)(int);
        int (CCameraUnit::*defaultValue)();
    };

private:
    void FillControls();
    void OnEditChange(const Channel& channel);
};
