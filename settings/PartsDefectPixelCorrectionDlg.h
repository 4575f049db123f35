// CPartsDefectPixelCorrectionDlg (part 24): the camera's own defect pixel correction, on or off,
// with a strength of High, Mid or Low where the camera takes levels. The numeric level and its
// range are kept hidden; the part is one edit height shorter than its template.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsDefectPixelCorrectionDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10030;
    enum Strength { kHigh = 0, kMid = 1, kLow = 2 };

    explicit CPartsDefectPixelCorrectionDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override {}
    BOOL IsSupported() override;
    BOOL Reload() override;

    // The list entry a level falls in: High up to 20 % of the range, Mid up to 60 %, else Low.
    static int EntryOfLevel(unsigned level, unsigned min, unsigned max);
    // The level of an entry: 20 % or 60 % of the range above min (truncated), max for Low and any
    // other entry.
    static unsigned LevelOfEntry(int entry, unsigned min, unsigned max);

    void InitControls();
    void OnCheck();
    void OnListChange();
    void OnEditChange();

private:
    bool HasLevels() const;
    void EnableLevelControls(BOOL enable);
    void SetLevelIfInRange(double level);

    DECLARE_MESSAGE_MAP()
};
