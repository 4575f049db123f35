// CPartsExposureDlg (part 6): the camera's exposure value as a slider row, applied on every change;
// for T2 cameras (0.1 ms units) a time text beside it. Under automatic exposure a refresh timer
// shows (and applies again) the value the frame processing keeps in the record.
#pragma once
#include <string>

#include "settings/PartsBaseDlg.h"

class CPartsExposureDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10004;
    static constexpr UINT_PTR kRefreshTimerId = 101;
    static constexpr UINT kRefreshMs = 500;

    explicit CPartsExposureDlg(CWnd* host);

    int m_nRefreshTimer = kRefreshTimerId;

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override;
    void EnableControls(BOOL enable) override;
    BOOL Reload() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    // Shows the current exposure as a time in the text 11012 (T2 cameras only).
    virtual void UpdateExposureText();

    // "1/<1/s><sec word><gap><s or ms><unit word>" for a value in 0.1 ms: seconds above 0.9 s,
    // else milliseconds; Japanese words for language 0. Empty for a value of 0 or below (no time).
    static std::wstring ExposureTimeText(double tenthsOfMs, int language, const wchar_t* gap);

protected:
    CPartsExposureDlg(UINT templateId, CWnd* host, bool applyOnEdit);
    void FillControls();
    void StartRefreshTimer();
    void SetTimeText(double tenthsOfMs, const wchar_t* gap);

private:
    bool m_refreshRunning = false;
};
