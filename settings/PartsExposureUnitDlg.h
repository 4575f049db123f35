// CPartsExposureUnitDlg (part 9): for T2 cameras that take the exposure as a time, an edit box in
// the unit picked from a list (ns, μs, ms, s, as far as the camera's range reaches) and the range
// as text. Changing the unit only changes how the same time is shown.
#pragma once
#include <string>

#include "settings/PartsBaseDlg.h"

class CPartsExposureUnitDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10019;
    static constexpr UINT_PTR kRefreshTimerId = 101;
    static constexpr UINT kRefreshMs = 500;
    enum Unit { kNanoseconds = 0, kMicroseconds = 1, kMilliseconds = 2, kSeconds = 3 };

    explicit CPartsExposureUnitDlg(CWnd* host);

    CComboBox m_UnitCombo;
    CArray<int> m_Units;  // unit of each list entry, in list order
    int m_bSkipEditChange = 0;
    int m_nRefreshTimer = kRefreshTimerId;

    // Units from seconds: the unit a time reads best in, its factor from seconds, the number in it.
    static int UnitOfExposure(double seconds);
    static double UnitFactor(int unit);
    static double SplitExposure(double seconds, int* unit);
    // The edit text of a number: three decimals when its fraction reaches 0.001, six when it reaches
    // 0.000001, else the whole number.
    static std::wstring EditText(double value);
    // The unit's word (texts 16005..16008).
    static std::wstring UnitText(int unit);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNcCreate(LPCREATESTRUCT cs) override;
    void SetDefault() override;
    BOOL IsSupported() override;
    void EnableControls(BOOL enable) override;
    BOOL Reload() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    void SetEditValue(int id, double value);
    // The control's text as a decimal number; false (and 0) for a text without one.
    bool GetEditValue(int id, double* value) const;

    void OnUnitChange();
    void OnEditChange();

private:
    double CurrentExposure() const;
    void ShowExposure(double seconds);
    void SelectUnit(int unit);
    bool m_refreshRunning = false;

    DECLARE_MESSAGE_MAP()
};
